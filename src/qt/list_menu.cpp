#include "qt/list_menu.h"

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QTableView>

#include "text/typed_number.h"

namespace lanyi {

namespace {

constexpr NumberRange kPaceRange{0, 1000, 1};

}  // namespace

void add_list_menu(QTableView& view, ListMenuActions actions) {
    view.setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* retry = new QAction(QString::fromUtf8("重新采集失败项"), &view);
    retry->setObjectName(QStringLiteral("retry_failed_action"));
    QObject::connect(retry, &QAction::triggered, &view, [run = actions.retry_failed] {
        if (run) run();
    });
    auto* pace = new QAction(QString::fromUtf8("采集速度…"), &view);
    pace->setObjectName(QStringLiteral("pace_action"));
    QObject::connect(pace, &QAction::triggered, &view,
                     [view = &view, get = actions.pace, set = actions.set_pace] {
                         QInputDialog dialog(view);
                         dialog.setObjectName(QStringLiteral("pace_dialog"));
                         dialog.setWindowTitle(QString::fromUtf8("采集速度"));
                         dialog.setLabelText(QString::fromUtf8("每秒最多请求数（0 为不限）："));
                         dialog.setTextValue(QString::number(get ? get() : 0, 'f', 1));
                         // The same reading as the Win32 dialog's: a refused number says so, and
                         // the dialog stays.
                         while (dialog.exec() == QDialog::Accepted) {
                             const std::string typed = dialog.textValue().toStdString();
                             const TypedNumber pace = read_typed_number(typed, kPaceRange);
                             if (pace.value) {
                                 if (set) set(*pace.value);
                                 return;
                             }
                             QMessageBox::warning(view, QString::fromUtf8("采集速度"),
                                                  QString::fromUtf8("请输入 0 到 1000 之间的数，最多一位小数。"));
                         }
                     });
    view.addAction(retry);
    view.addAction(pace);
}

}  // namespace lanyi
