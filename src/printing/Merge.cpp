#include "printing/Merge.h"

#include "platform/MessageBoxes.h"

#include <QCheckBox>
#include <QLineEdit>

bool PrintGreeting(MergeControls& c, const QString& Marker, const QString& FullName) {
    bool result = false;
    bool notFound = false;

    const QString FindText = Marker;
    const QString ReplaceWith = FullName;
    const QString TemplatePath = c.Edit1.text();
    const QString TempPath = c.ExeDir + QString::fromLatin1(TempDocumentName);
    const int Replace = wdReplaceOne;

    const std::shared_ptr<IOfficeDocument> opened = c.WordApplication1.Documents().Open(TemplatePath);

    // A failure after the template was opened closes it before the error goes on, so that no hidden
    // document stays open in the office and the next merge can overwrite the temporary document.
    try {
        c.WordDocument1.ConnectKind = TConnectKind::ckAttachToInterface;
        c.WordDocument1.ConnectTo(c.WordApplication1.ActiveDocument());

        if (c.CheckBox1.isChecked()) {
            if (!c.WordApplication1.Visible())
                c.WordApplication1.SetVisible(true);
        }

        if (!c.WordDocument1.Range().Find().Execute(FindText, ReplaceWith, Replace)) {
            notFound = true;
            ShowMessage(QStringLiteral("Для : ") + FullName + QStringLiteral("  Вхождение : ") + Marker +
                        QStringLiteral(" не найдено в шаблоне"));
        }

        c.WordDocument1.SaveAs(TempPath);

        if (!notFound) {
            if (c.CheckBox2.isChecked()) {
                c.WordDocument1.PrintPreview();
                ShowMessage(QStringLiteral("Для прдолжения - нажмите кнопку Ok"));
            } else {
                c.WordDocument1.PrintOut(FullName); // the queue shows whose greeting prints
            }
            result = true;
        }
    } catch (...) {
        try {
            if (opened)
                opened->Close();
        } catch (...) {
        }
        throw;
    }

    c.WordDocument1.Close();
    return result;
}

void CheckBox2Click(QCheckBox& CheckBox1, const QCheckBox& CheckBox2) {
    if (CheckBox2.isChecked())
        CheckBox1.setChecked(true);
}
