#pragma once
// Everything the settings file Velmora.ini keeps, in one place: each section and key (below), with
// its default and its clamp, read at start-up by Load and written at closing by Save, with the
// readers' and writers' rules of IniFile.h.
//
// The file of a user who never used a feature holds nothing of it: the printer, the PDF files and
// the sample window's place are written only once they differ from their defaults or the file
// already has them. The carry-on places of print runs live in [CONTINUE] (RunPlaceStore.h).
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// The pacing limits, shared by the settings file and the seconds field.
inline constexpr qint32 kMinDelayMode = 0;
inline constexpr qint32 kMaxDelayMode = 1;
inline constexpr qint32 kMinDelaySeconds = 1;
inline constexpr qint32 kMaxDelaySeconds = 60;

qint32 ClampDelayMode(qint32 mode);
qint32 ClampDelaySeconds(qint32 seconds);

// One key of the file.
struct SettingKey {
    const char* section;
    const char* key;
    QString Section() const { return QString::fromLatin1(section); }
    QString Key() const { return QString::fromLatin1(key); }
};

namespace settings {
inline constexpr SettingKey DelayMode{"DELAY", "Mode"};   // 0 the user's OK, 1 the timer; clamped
inline constexpr SettingKey DelayTime{"DELAY", "Time"};   // seconds of a timed wait, 1..60; clamped
inline constexpr SettingKey Template{"ANY", "Etalon"};    // the template's path; empty: the default one
inline constexpr SettingKey ListName{"ANY", "ListName"};  // the list file's path; empty: none
inline constexpr SettingKey Printer{"ANY", "Printer"};    // the print queue; empty: the server's default
inline constexpr SettingKey PdfSave{"PDF", "Save"};       // 1: each greeting also kept as a PDF file
inline constexpr SettingKey PdfFolder{"PDF", "Folder"};   // where the PDF files go; empty: the default
inline constexpr SettingKey PdfOnly{"PDF", "Only"};       // 1: files only, nothing printed
inline constexpr SettingKey PdfOneFile{"PDF", "OneFile"}; // 1: and one file of the whole run
inline constexpr SettingKey SampleLeft{"SAMPLE", "Left"}; // the sample window's place and size
inline constexpr SettingKey SampleTop{"SAMPLE", "Top"};
inline constexpr SettingKey SampleWidth{"SAMPLE", "Width"};
inline constexpr SettingKey SampleHeight{"SAMPLE", "Height"};
inline constexpr const char* PlacesSection = "CONTINUE"; // where unfinished runs broke off
} // namespace settings

struct PdfSettings {
    bool save = false;
    QString folder; // empty: "Поздравления" in the user's documents folder
    bool only = false;
    bool oneFile = false;
    bool operator==(const PdfSettings&) const = default;
};

// The values as the program holds them between start-up and closing.
struct Settings {
    qint32 delayMode = 0;
    qint32 delaySeconds = kMinDelaySeconds;
    QString templatePath; // empty when the file names none (the caller puts the default in)
    QString listFileName;
    QString printer;
    PdfSettings pdf;
    std::optional<QRect> sampleGeometry; // nothing until the sample window was shown
};

class SettingsFile {
public:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}
    const QString& Path() const { return path_; }

    // Every value with the readers' rules: a missing key or one that is no number takes its
    // default; the pacing values are clamped. Never raises.
    Settings Load() const;

    // Writes the values back: Etalon, ListName, Mode and Time in this order, every time; then the
    // printer, the PDF settings and the sample window's place where they differ from their defaults
    // or the file has them. Every write is tried; the first failure is raised after the others.
    // `skip` (when given) leaves a key unwritten for this value (a path the user was told the file
    // cannot hold).
    void Save(const Settings& values,
              const std::function<bool(const SettingKey& key, const QString& value)>& skip = {}) const;

    // The error a write of the text value would raise because the file cannot hold it (a line
    // break), or an empty text.
    QString StoreProblem(const SettingKey& key, const QString& value) const;

private:
    QString path_;
};

// The Russian line that follows "Unable to write to %s" at closing: the settings were not saved,
// why (from the system's error number), and what to do.
QString SettingsNotSavedLine(int systemError);
