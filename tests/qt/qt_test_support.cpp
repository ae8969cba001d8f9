/*
 * Sets up one QApplication for the whole test run as a gtest global environment, using the
 * offscreen platform unless QT_QPA_PLATFORM is already set, and routes Qt's messages through a
 * handler that keeps warnings under a mutex. A watcher timer checks every 500 ms which modal
 * widget is on top; one that stays there 30 s fails the running test and is rejected or closed.
 * DialogAnswerer polls every 10 ms for a newly topmost modal and queues its action on the event
 * loop, with its own timer as the context.
 */
#include "qt_test_support.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>

namespace lanyi::test {

namespace {

// Qt can call the message handler from any thread, so the list is only touched under this lock.
std::mutex warnings_mutex;
QStringList warnings;

void record_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug and info messages are dropped; every other type, warnings included, is recorded.
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::lock_guard lock(warnings_mutex);
    warnings.append(message);
}

// Long past any answerer's reach: they act within milliseconds.
constexpr int unanswered_limit_ms = 30000;

std::string describe(QWidget* dialog) {
    std::string text = std::string(dialog->metaObject()->className()) + " \"" +
                       dialog->windowTitle().toStdString() + '"';
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) text += ": " + box->text().toStdString();
    return text;
}

// Watches the modal dialog on top; one left there too long fails the running
// test and is rejected, so the code that opened it returns.
class UnansweredDialogs {
public:
    UnansweredDialogs() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start(500);
    }

private:
    void check() {
        QWidget* top = QApplication::activeModalWidget();
        // A new top, or none, restarts the clock, so a dialog is timed only while it stays on top
        // without a break.
        if (top != current_) {
            current_ = top;
            since_.start();
            return;
        }
        if (!top || since_.elapsed() < unanswered_limit_ms) return;
        ADD_FAILURE() << "no one answered this dialog for " << unanswered_limit_ms / 1000
                      << " s: " << describe(top);
        // Clearing the tracked widget makes the next check start timing afresh for whatever is
        // then on top.
        current_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
    }

    QTimer timer_;
    QPointer<QWidget> current_;
    QElapsedTimer since_;
};

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // These are static because QApplication keeps references to argc and argv for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(record_message);
        app_ = std::make_unique<QApplication>(argc, argv);
        // Closing a test window must not end the application the later tests still need.
        QApplication::setQuitOnLastWindowClosed(false);
        watch_ = std::make_unique<UnansweredDialogs>();
    }
    void TearDown() override {
        // The watcher and its timer go before the QApplication they run on.
        watch_.reset();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<UnansweredDialogs> watch_;
};

// This registers the environment during static initialisation; gtest takes ownership of it.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QStringList qt_warnings() {
    std::lock_guard lock(warnings_mutex);
    return warnings;
}

void clear_qt_warnings() {
    std::lock_guard lock(warnings_mutex);
    warnings.clear();
}

void show_active(QtWindow& window) {
    window.show();
    window.widget()->activateWindow();
    // The test fails if the window is not active within 10 s.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget(), 10000));
}

void RecordingEvents::edit_changed(EditBox box, const GbkText& text) {
    EditEvent event{box, utf8(text), {}};
    // The box's widget text is read only when a window was given at construction.
    if (window_) event.widget_text = window_->widget()->edit(box)->text().toStdString();
    edits.push_back(event);
}

DialogAnswerer::DialogAnswerer(std::function<void(QWidget*)> act, Scope scope)
    : act_(std::move(act)), scope_(scope) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(10);
}

void DialogAnswerer::look() {
    QWidget* top = QApplication::activeModalWidget();
    // Each dialog is acted on once per time it reaches the top; a dialog that is back on top after
    // a child closes counts as new.
    if (top == top_) return;
    top_ = top;
    if (!top) return;
    // With the Next scope, the first dialog found stops the polling.
    if (scope_ == Next) timer_.stop();
    // The timer is the context, so a queued action is dropped once the answerer is destroyed; the
    // QPointer skips a dialog that closed before the action ran.
    QMetaObject::invokeMethod(
        &timer_,
        [this, target = QPointer<QWidget>(top)] {
            if (!target) return;
            answered_ = true;
            act_(target);
        },
        Qt::QueuedConnection);
}

}  // namespace lanyi::test
