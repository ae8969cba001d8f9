/*
 * Builds the batch dialog from the kBatchDialog form, naming and placing each control from its
 * form entry: two plain-text labels, a multi-line text box, a check box and two buttons. Clicking
 * start passes the box's text and the check box's state to actions.start_batch. The dialog closes
 * only when the answer says started; otherwise the refusal, if any, is shown and the focus goes
 * back to the box. The call runs a modal loop and returns when the dialog closes.
 */
#include "qt/batch_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "presenter/form.h"

namespace lanyi {

namespace {

QString qtext(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QRect qrect(const Place& at) { return {at.x, at.y, at.width, at.height}; }

template <class Widget, class Form>
Widget* place(Widget* widget, const Form& form) {
    widget->setObjectName(qtext(form.name));
    widget->setGeometry(qrect(form.place));
    return widget;
}

}  // namespace

void run_batch_dialog(QWidget* parent, const ListMenuActions& actions) {
    const BatchDialogForm& form = kBatchDialog;
    QDialog dialog(parent);
    dialog.setObjectName(qtext(form.name));
    dialog.setWindowTitle(qtext(form.caption));
    dialog.setFixedSize(form.width, form.height);
    for (const LabelForm* label : {&form.label, &form.hint}) {
        auto* shown = place(new QLabel(qtext(label->text), &dialog), *label);
        shown->setTextFormat(Qt::PlainText);
    }
    auto* text = place(new QPlainTextEdit(&dialog), form.text);
    text->setPlainText(qtext(form.text.text));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab separates the fields of a line.
    text->setTabChangesFocus(false);
    // Tab stops are eight spaces wide in the box's own font, so tab-separated fields line up as
    // columns.
    text->setTabStopDistance(text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    auto* columns = place(new QCheckBox(qtext(form.source_columns.caption), &dialog), form.source_columns);
    columns->setChecked(form.source_columns.checked);
    auto* start = place(new QPushButton(qtext(form.start.caption), &dialog), form.start);
    auto* cancel = place(new QPushButton(qtext(form.cancel.caption), &dialog), form.cancel);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(start, &QPushButton::clicked, &dialog, [&] {
        // With no start action wired, the click closes the dialog as a cancel would.
        if (!actions.start_batch) return dialog.reject();
        const BatchStart answer = actions.start_batch(text->toPlainText().toStdString(), columns->isChecked());
        if (answer.started) return dialog.accept();
        // An empty refusal shows no message. Either way the dialog stays open, so the text can be
        // changed and started again.
        if (!answer.refused.empty()) QMessageBox::warning(&dialog, qtext(form.caption), qtext(answer.refused));
        text->setFocus();
    });
    text->setFocus();
    dialog.exec();
}

}  // namespace lanyi
