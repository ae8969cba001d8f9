#include "qt/list_menu.h"

#include <QAction>
#include <QInputDialog>
#include <QTableView>

namespace lanyi {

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
                         dialog.setInputMode(QInputDialog::DoubleInput);
                         dialog.setDoubleRange(0, 1000);
                         dialog.setDoubleDecimals(1);
                         dialog.setDoubleValue(get ? get() : 0);
                         if (dialog.exec() == QDialog::Accepted && set) set(dialog.doubleValue());
                     });
    view.addAction(retry);
    view.addAction(pace);
}

}  // namespace lanyi
