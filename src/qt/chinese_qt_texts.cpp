/*
 * Gives Qt's own dialogs Chinese texts: Qt's installed zh_CN translation when it loads, otherwise
 * a small translator that looks each text up in kToolkitWords by context and English source.
 */
#include "qt/chinese_qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "presenter/form.h"

namespace lanyi {

namespace {

// The standard buttons and the save dialog's main words (presenter/form.h),
// where Qt's own translation is not installed.
class BuiltInChinese : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Says it holds texts although no file was loaded into it; its words come from kToolkitWords.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char*, int) const override {
        // An empty result tells Qt to keep the source text unchanged.
        if (!context || !source) return {};
        for (const ToolkitWords& words : kToolkitWords)
            if (words.context == context && words.english == source)
                return QString::fromUtf8(words.chinese.data(), static_cast<qsizetype>(words.chinese.size()));
        return {};
    }
};

}  // namespace

QTranslator* built_in_chinese(QObject* parent) { return new BuiltInChinese(parent); }

bool install_chinese_qt_texts(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QCoreApplication::installTranslator(translator);
    // Qt's file did not load, so the unused translator is dropped and the built-in words are
    // installed. The false result tells the caller Qt's translation is missing.
    delete translator;
    QCoreApplication::installTranslator(built_in_chinese(&app));
    return false;
}

}  // namespace lanyi
