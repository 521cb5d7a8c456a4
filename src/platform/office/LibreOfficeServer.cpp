#include "platform/Exceptions.h"
#include "platform/Office.h"

// Placeholder until the UNO layer lands.
namespace {
class NoOffice final : public IOfficeServer {
public:
    void Connect() override { throw EOleException(QStringLiteral("No office suite available")); }
    bool Connected() const override { return false; }
    void Disconnect() noexcept override {}
    std::shared_ptr<IOfficeDocument> Open(const QString&) override { Connect(); return {}; }
    std::shared_ptr<IOfficeDocument> ActiveDocument() override { return {}; }
    bool Visible() override { return false; }
    void SetVisible(bool) override {}
};
} // namespace

std::unique_ptr<IOfficeServer> CreateLibreOfficeServer() { return std::make_unique<NoOffice>(); }
