// What the window tests share: a QApplication for the whole run, a record of
// Qt's warnings, a WindowEvents that records, and helpers to find controls,
// wait for the event loop and answer modal dialogs from inside their loop.
// A modal dialog that nobody answers fails the running test, named by its
// text, and is closed, rather than holding the test in its loop.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qt/main_window.h"
#include "support/qt_wait.h"
#include "qt/qt_window.h"
#include "text/code_page.h"
#include "harvest/window.h"

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lanyi::test {

// Warnings Qt printed since the last clear (cross-thread misuse shows here).
QStringList qt_warnings();
void clear_qt_warnings();

template <class T = QWidget>
T* find(QtWindow& window, const char* name) {
    return window.widget()->findChild<T*>(QString::fromUtf8(name));
}

// Shows the window and waits until it is the active window.
void show_active(QtWindow& window);

using testing_support::wait_until;

inline std::string utf8(const GbkText& text) { return gbk_to_utf8(text); }

// Records every event with what the window showed at that moment. GUI thread.
class RecordingEvents : public WindowEvents {
public:
    explicit RecordingEvents(QtWindow* window = nullptr) : window_(window) {}

    struct EditEvent {
        EditBox box;
        std::string text;         // what the event carried
        std::string widget_text;  // the box's widget when the event came
    };
    struct CheckEvent {
        CheckBox box;
        bool checked;
    };

    void window_created() override { ++created; }
    void edit_changed(EditBox box, const GbkText& text) override;
    void check_changed(CheckBox box, bool checked) override { checks.push_back({box, checked}); }
    void button_clicked(Button button) override { buttons.push_back(button); }
    void timer_tick() override { ++ticks; }
    void list_double_clicked(int row) override { double_clicked_rows.push_back(row); }
    // Counts the asks; the answer is `allow_close`.
    bool may_close() override {
        ++close_asks;
        return allow_close;
    }
    void close_requested() override { ++close_requests; }

    int created = 0;
    std::vector<EditEvent> edits;
    std::vector<CheckEvent> checks;
    std::vector<Button> buttons;
    int ticks = 0;
    std::vector<int> double_clicked_rows;
    int close_asks = 0;
    bool allow_close = true;
    int close_requests = 0;

private:
    QtWindow* window_;
};

// Acts on modal dialogs from inside their own event loop, where the test body
// cannot run: on the next one, or on each one that comes on top while it
// lives, including one that comes back on top once a dialog it opened is
// gone. The action runs from the event loop rather than from inside the
// answerer's own timer call, so a dialog it opens (the save dialog's
// "replace?" box) is answered in turn instead of waiting forever. GUI thread.
class DialogAnswerer {
public:
    enum Scope { Next, Every };
    explicit DialogAnswerer(std::function<void(QWidget*)> act, Scope scope = Next);
    bool answered() const { return answered_; }

private:
    void look();

    QTimer timer_;  // also the context of pending actions: they go with it
    std::function<void(QWidget*)> act_;
    Scope scope_;
    QPointer<QWidget> top_;  // the modal dialog on top when last looked
    bool answered_ = false;
};

}  // namespace lanyi::test
