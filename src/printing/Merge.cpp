#include "printing/Merge.h"

#include "util/Text.h"

QString PersonOf(const QString& line) { return RecipientLine(line).Person(); }

QString MarkerNotFoundText(const QString& FullName, const QString& Marker) {
    return QStringLiteral("Для : ") + FullName + QStringLiteral("  Вхождение : ") + Marker +
           QStringLiteral(" не найдено в шаблоне");
}

#include <QFile>

bool MergeStep::PrintGreeting(const MergeOptions& options, const QString& Marker, const QString& FullName) {
    return Merge(options, Marker, FullName,
                 [&] { return WordDocument1_.Range().Find().Execute(Marker, FullName, wdReplaceOne); });
}

bool MergeStep::PrintGreeting(const MergeOptions& options, const RecipientLine& line) {
    return Merge(options, QString::fromLatin1(kFirstColumnMarker), line.Person(), [&] {
        return WordDocument1_.Range().Find().ExecuteAll(MarkerPattern(), [line](const QString& found) {
            return line.ValueOfFound(found);
        }) > 0;
    });
}

TemplateMarkers MergeStep::TemplateMarkersOf(const MergeOptions& options) {
    return TemplateMarkers::FromFound(WordApplication1_.FindInDocument(options.templatePath, MarkerPattern()));
}

bool MergeStep::Merge(const MergeOptions& options, const QString& Marker, const QString& FullName,
                      const std::function<bool()>& replace) {
    bool result = false;
    bool notFound = false;

    WordApplication1_.Documents().Open(options.templatePath);
    // A failure from here on closes the template again before the error goes on, so that no hidden
    // document stays open in the office and the next merge can overwrite the temporary document.
    try {
        WordDocument1_.ConnectTo(WordApplication1_.ActiveDocument());

        if (options.keepOfficeVisible) {
            if (!WordApplication1_.Visible())
                WordApplication1_.SetVisible(true);
        }

        if (!replace()) {
            notFound = true;
            prompts_.ShowMessage(MarkerNotFoundText(FullName, Marker));
        }

        WordDocument1_.SaveAs(options.tempDocumentPath);

        if (!notFound) {
            if (options.keepPdf) {
                // Made into a PDF once, for every outlet: kept first, so that a file that cannot
                // be written stops the run before this name is printed.
                const QString pdf = WordApplication1_.RenderFolder() + u'/' + QLatin1String(RenderedGreetingName);
                struct Remove {
                    const QString& pdf;
                    ~Remove() { QFile::remove(pdf); }
                } remove{pdf};
                WordDocument1_.ExportPdf(pdf, FullName);
                options.keepPdf(pdf);
                if (options.print && !options.preview)
                    WordApplication1_.PrintPdf(pdf, FullName); // the queue shows whose greeting prints
            }
            if (options.print && options.preview) {
                WordDocument1_.PrintPreview();
                prompts_.ShowMessage(QStringLiteral("Для прдолжения - нажмите кнопку Ok"));
            } else if (options.print && !options.keepPdf) {
                WordDocument1_.PrintOut(FullName); // the queue shows whose greeting prints
            }
            result = true;
        }
    } catch (...) {
        WordApplication1_.CloseUnfinishedDocument();
        throw;
    }

    WordDocument1_.Close();
    return result;
}
