/*
 * Answers Qt's accessibility queries for the program's own widget classes. Once installed, the
 * factory is asked by class name and returns an interface with a fitting role, or null to leave
 * the object to Qt's other handlers. The gauge gets an interface that also carries a value, read
 * from the live widget at each query, so no copy can go stale.
 */
#include "ui/Accessibility.h"

#include "ui/widgets/Gauge.h"

#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace {

class GaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the pointer turns into void*: the value interface is a second
        // base class at its own offset, so a bare `this` would be misread by the caller.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(Gauge()->Progress());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {} // shows progress, takes none
    QVariant maximumValue() const override { return Gauge()->MaxValue(); }
    QVariant minimumValue() const override { return Gauge()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks with the object's own class name first, then with those of its base classes, so a
    // window class derived from TForm still ends up here.
    if (className == QLatin1String("TForm"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("TPanel") || className == QLatin1String("TTabPage"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (className == QLatin1String("TSpinEdit"))
        return new QAccessibleWidget(widget, QAccessible::SpinBox);
    if (className == QLatin1String("TGauge"))
        return new GaugeAccessible(static_cast<TGauge*>(widget));
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(Factory);
    installed = true;
}

void SetAccessibleText(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    // An empty description leaves the one set earlier in place; it does not clear it.
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}
