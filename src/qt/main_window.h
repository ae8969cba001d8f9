// The main window's widgets: every control at its place and size with its
// caption, initial text and checked state, and nothing else. It knows no
// harvest; QtWindow wires its signals to the window events.
//
// GUI thread only. Owns its child widgets; the list view's model is set by
// the owner and must outlive the view.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "harvest/result_list.h"
#include "harvest/window.h"
#include "presenter/form.h"

class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lanyi {

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The client area (presenter/form.h).
    static constexpr int kClientWidth = lanyi::kClientWidth;
    static constexpr int kClientHeight = lanyi::kClientHeight;

    explicit MainWindow(QWidget* parent = nullptr);

    QLineEdit* edit(EditBox box) const { return edits_[static_cast<int>(box)]; }
    QCheckBox* check(CheckBox box) const { return checks_[static_cast<int>(box)]; }
    QPushButton* button(Button button) const { return buttons_[static_cast<int>(button)]; }
    QLabel* status_label(int part) const { return status_[part]; }
    QTableView* list_view() const { return list_view_; }

    // Shows the model in the list and gives its columns their widths.
    void set_list_model(QAbstractItemModel* model);
    std::array<int, kColumnCount> column_widths() const;
    void set_column_widths(const std::array<int, kColumnCount>& widths);

    // Puts the window's outer frame in the middle of its screen.
    void centre_on_screen();

    // Asked on every close before closeRequested; false keeps the window
    // open. Runs on the GUI thread.
    void set_close_guard(std::function<bool()> guard) { close_guard_ = std::move(guard); }

signals:
    // The user or the program asked the window to close (close box, system
    // menu, Alt+F4, Esc, close()) and the close guard let it. The window
    // always closes afterwards.
    void closeRequested();
    // Emitted right after closeRequested, once the close is accepted.
    void closed();
    // A left double click anywhere in the list: the row under the pointer,
    // -1 on blank space.
    void listDoubleClicked(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_top_row();
    void build_list();
    void build_bottom_rows();
    void build_status_bar();

    std::array<QLineEdit*, kEditBoxCount> edits_{};
    std::array<QPushButton*, kButtonCount> buttons_{};
    std::array<QCheckBox*, kCheckBoxCount> checks_{};
    std::array<QLabel*, kStatusParts> status_{};
    QTableView* list_view_ = nullptr;
    std::function<bool()> close_guard_;
};

}  // namespace lanyi
