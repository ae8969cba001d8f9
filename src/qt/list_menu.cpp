/*
 * Fills the result list's context menu from kListMenu, one action per entry, and ties each action
 * to a function in ListMenuActions. The pace entry opens an input dialog and the batch entry opens
 * the batch dialog. The view shows its own actions as its context menu, and it is the parent of
 * every action made here.
 */
#include "qt/list_menu.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "qt/batch_dialog.h"
#include "qt/typing_filter.h"

namespace lanyi {

namespace {

QString qtext(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Views the QString's UTF-16 storage without copying, so the view is valid only while the string
// lives and is not changed.
std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

void ask_pace(QTableView* view, const ListMenuActions& actions) {
    QInputDialog dialog(view);
    dialog.setObjectName(QStringLiteral("pace_dialog"));
    dialog.setWindowTitle(qtext(kPaceDialog.caption));
    dialog.setLabelText(qtext(kPaceDialog.label));
    dialog.setOkButtonText(qtext(kPaceDialog.ok));
    dialog.setCancelButtonText(qtext(kPaceDialog.cancel));
    // With no pace getter, the box starts with the text for a pace of 0.
    const std::u16string shown = pace_text(actions.pace ? actions.pace() : 0);
    dialog.setTextValue(QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size())));
    // The dialog makes its box for the text it is given.
    if (auto* box = dialog.findChild<QLineEdit*>())
        new TypingFilter(box, [](std::u16string_view typed, int) { return pace_takes_typed(typed); });
    // A refused number says so, and the dialog stays.
    while (dialog.exec() == QDialog::Accepted) {
        // Text that read_pace turns down shows the refusal, and the loop runs the dialog again.
        // Cancel ends the loop with nothing set, and a missing setter accepts the number but does
        // nothing with it.
        if (const auto pace = read_pace(utf16(dialog.textValue()))) {
            if (actions.set_pace) actions.set_pace(*pace);
            return;
        }
        QMessageBox::warning(view, qtext(kPaceDialog.caption), qtext(kPaceDialog.refused));
    }
}

}  // namespace

void add_list_menu(QTableView& view, ListMenuActions actions) {
    view.setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const MenuEntry& entry : kListMenu) {
        auto* action = new QAction(qtext(entry.caption), &view);
        action->setObjectName(qtext(entry.name));
        switch (entry.item) {
            case ListMenuItem::RetryFailed:
                // Only the retry function is captured, by value, so the entry keeps the function
                // it was given. An empty function makes the entry do nothing.
                QObject::connect(action, &QAction::triggered, &view, [run = actions.retry_failed] {
                    if (run) run();
                });
                break;
            case ListMenuItem::Pace:
                QObject::connect(action, &QAction::triggered, &view,
                                 [view = &view, actions] { ask_pace(view, actions); });
                break;
            case ListMenuItem::Batch:
                QObject::connect(action, &QAction::triggered, &view,
                                 [view = &view, actions] { run_batch_dialog(view, actions); });
                break;
        }
        view.addAction(action);
    }
}

}  // namespace lanyi
