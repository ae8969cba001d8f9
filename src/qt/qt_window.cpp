/*
 * Implements the harvest window over Qt. It owns the widgets, the list model, a GUI queue and two
 * timers, and it turns widget signals into WindowEvents calls. Setters may be called from worker
 * threads, so the state they share with the GUI thread (button states, status texts, the timer
 * period and the closing flag) sits in shown_ behind mutex_. A widget update runs at once on the
 * GUI thread and is posted through queue_ from any other thread. Status texts from workers wait
 * for the 60 ms list-sync tick, which also syncs the model. Dialogs asked for from workers go
 * through dialogs_, and begin_shutdown closes dialogs_ and rejects any dialog on screen.
 */
#include "qt/qt_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "export/export_format.h"
#include "qt/app_icon.h"
#include "qt/gui_queue.h"
#include "qt/list_menu.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"
#include "qt/result_model.h"
#include "harvest/status_texts.h"
#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "presenter/window_texts.h"

namespace lanyi {

namespace {

QString qtext(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The QString's UTF-16 is viewed without copying, and name_for_type decides the fitted name for
// the format.
QString fit_to_type(const QString& name, ExportFormat format) {
    const std::u16string fitted = name_for_type(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())),
        format);
    return QString::fromUtf16(fitted.data(), static_cast<qsizetype>(fitted.size()));
}

// The save dialog, fitting the typed name to the chosen type when it is
// accepted (then the dialog asks about replacing the fitted name's file).
class SaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<QString(const QString&)> fit_name;

    // fileNameEdit names the name box in Qt's own, non-native dialog; a native dialog has no such
    // child, and null is returned.
    QLineEdit* name_box() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    void accept() override {
        QLineEdit* name = name_box();
        // An empty name is left alone, so the dialog's own handling of an empty box is unchanged.
        if (name && fit_name && !name->text().isEmpty()) name->setText(fit_name(name->text()));
        QFileDialog::accept();
    }
};

// Often enough that the list and the status bar look live, seldom enough that
// 50 workers appending rows and counting them cost the GUI thread next to
// nothing.
constexpr int kListSyncMs = 60;

template <class Enum>
int slot(Enum e) {
    return static_cast<int>(e);
}

}  // namespace

// With no list given, an owned empty ResultList is used, so list_ is never null. Members are
// initialised in declaration order, so empty_list_ must come before list_, and list_ before
// model_.
QtWindow::QtWindow(ResultList* list)
    : empty_list_(list ? nullptr : std::make_unique<ResultList>()),
      list_(list ? list : empty_list_.get()),
      model_(std::make_unique<ResultModel>(*list_)),
      signal_context_(std::make_unique<QObject>()),
      main_(std::make_unique<MainWindow>()),
      queue_(std::make_unique<GuiQueue>()) {
    main_->setWindowIcon(app_icon());
    main_->set_list_model(model_.get());

    // shown_ starts as a copy of what the widgets show, so is_button_enabled answers correctly
    // before any button is set.
    for (int i = 0; i < kButtons; ++i) shown_.enabled[i] = main_->button(Button(i))->isEnabled();
    shown_.status = initial_status_texts();

    // The timers are children of main_ and are destroyed with the widgets.
    elapsed_timer_ = new QTimer(main_.get());
    elapsed_timer_->setObjectName(QStringLiteral("elapsed_timer"));
    list_sync_timer_ = new QTimer(main_.get());
    list_sync_timer_->setObjectName(QStringLiteral("list_sync_timer"));
    connect_widgets();
    // The list-sync timer runs from the start; the elapsed timer starts only once set_timer_period
    // gives a positive period.
    list_sync_timer_->start(kListSyncMs);
}

QtWindow::~QtWindow() {
    // Signals of widgets being torn down must not reach this half-gone object.
    signal_context_.reset();
    // Marks the window as closing and rejects any open dialog before the queue and the widgets go.
    // queue_ goes before main_, so functions still queued are dropped rather than run against
    // destroyed widgets.
    begin_shutdown();
    queue_.reset();
    main_.reset();
}

void QtWindow::connect_widgets() {
    MainWindow* w = main_.get();
    QObject* ctx = signal_context_.get();
    for (int i = 0; i < kEditBoxes; ++i) {
        const auto box = EditBox(i);
        QObject::connect(w->edit(box), &QLineEdit::textEdited, ctx, [this, box](const QString& text) {
            // textEdited fires for user edits, not for setText, so program writes are reported by
            // apply_edit instead.
            if (events_ && !closing()) events_->edit_changed(box, to_gbk(text));
        });
    }
    // Enter in the keyword, region or filter box is a click on the search button
    // (none while the button is disabled).
    for (const EditBox box : {EditBox::Keyword, EditBox::Region, EditBox::Filter}) {
        QObject::connect(w->edit(box), &QLineEdit::returnPressed, ctx,
                         [w] { w->button(Button::StartCompanies)->click(); });
    }
    for (int i = 0; i < kCheckBoxes; ++i) {
        const auto box = CheckBox(i);
        // toggled also fires for changes made by the program, so set_check raises check_changed
        // through this connection.
        QObject::connect(w->check(box), &QCheckBox::toggled, ctx, [this, box](bool checked) {
            if (events_ && !closing()) events_->check_changed(box, checked);
        });
    }
    for (int i = 0; i < kButtons; ++i) {
        const auto button = Button(i);
        QObject::connect(w->button(button), &QPushButton::clicked, ctx, [this, button] {
            if (events_ && !closing()) events_->button_clicked(button);
        });
    }
    connect_selection();
    QObject::connect(w, &MainWindow::listDoubleClicked, ctx, [this](int row) {
        if (events_ && !closing()) events_->list_double_clicked(row);
    });
    // Once the close has been handled, when no events are set, or while closing, the close goes
    // through without asking may_close.
    w->set_close_guard([this] { return close_handled_ || !events_ || closing() || events_->may_close(); });
    QObject::connect(w, &MainWindow::closeRequested, ctx, [this] { handle_close_request(); });
    QObject::connect(w, &MainWindow::closed, ctx, [this] {
        if (on_closed_) on_closed_();
    });
    QObject::connect(elapsed_timer_, &QTimer::timeout, ctx, [this] {
        if (events_ && !closing()) events_->timer_tick();
    });
    QObject::connect(list_sync_timer_, &QTimer::timeout, ctx, [this] {
        apply_pending_statuses();
        sync_list();
    });
}

// The view makes a new selection model for every model it is given.
void QtWindow::connect_selection() {
    // Must be called again after each new model, or selection changes stop being noted.
    QObject::connect(main_->list_view()->selectionModel(), &QItemSelectionModel::selectionChanged,
                     signal_context_.get(), [this] { note_selection(); });
}

bool QtWindow::on_gui_thread() const { return queue_->on_gui_thread(); }

void QtWindow::show_list(ResultList& list) {
    // The new model is set on the view before the old model is destroyed, so the view never holds
    // a freed model. empty_list_ is released only after model_ no longer refers to it.
    auto model = std::make_unique<ResultModel>(list);
    main_->set_list_model(model.get());
    connect_selection();
    model_ = std::move(model);
    list_ = &list;
    empty_list_.reset();
    // The old key belongs to the old list.
    selected_key_ = 0;
}

void QtWindow::set_list_menu(ListMenuActions actions) { add_list_menu(*main_->list_view(), std::move(actions)); }

void QtWindow::set_events(WindowEvents* events) { events_ = events; }

void QtWindow::set_on_closed(std::function<void()> hook) { on_closed_ = std::move(hook); }

void QtWindow::show() {
    main_->centre_on_screen();
    main_->show();
    // window_created is raised only after the window is on screen.
    if (events_) events_->window_created();
}

void QtWindow::close() { main_->close(); }

// Taken under the lock, because workers read the flag too.
bool QtWindow::closing() const {
    std::lock_guard lock(mutex_);
    return shown_.closing;
}

void QtWindow::begin_shutdown() {
    {
        std::lock_guard lock(mutex_);
        shown_.closing = true;
    }
    // The flag is set first, so that work started from here already sees the window as closing.
    dialogs_.close();
    if (open_dialog_) open_dialog_->reject();
}

void QtWindow::handle_close_request() {
    // closeRequested may come more than once, but the shutdown and close_requested happen only the
    // first time.
    if (close_handled_) return;
    close_handled_ = true;
    begin_shutdown();
    if (events_) events_->close_requested();
}

// --- list and selection ---

int QtWindow::selected_row() const {
    // With SingleSelection, at most one row is selected.
    const QModelIndexList rows = main_->list_view()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QtWindow::note_selection() {
    const int row = selected_row();
    // A key is kept instead of a row, so the selection can follow the company when rows move; 0
    // means nothing is selected.
    selected_key_ = row >= 0 ? list_->key_of(row) : 0;
}

void QtWindow::sync_list() {
    // The widths are read before the sync, because a reset loses them.
    const auto widths = main_->column_widths();
    if (model_->sync() != ResultModel::SyncResult::Reset) return;
    // A reset forgets the column widths and the selection: give back both,
    // the selection to the same company wherever it moved.
    main_->set_column_widths(widths);
    const RowKey key = selected_key_;
    const int row = key != 0 ? list_->index_of(key) : -1;
    // When the company is gone or lies beyond the rows shown, selected_key_ is taken again from
    // the view's current selection.
    if (row >= 0 && row < model_->rowCount())
        main_->list_view()->selectRow(row);
    else
        note_selection();
}

// --- status bar ---

void QtWindow::set_status_part(StatusPart which, const GbkText& text) {
    const int part = static_cast<int>(which);
    // Parts out of range are ignored; status_part answers them with an empty text.
    if (part < 0 || part >= kStatusParts) return;
    {
        std::lock_guard lock(mutex_);
        shown_.status[part] = text;
        shown_.status_pending[part] = true;
    }
    // From a worker the label follows on the next refresh tick: workers count
    // thousands of rows a second, and a repaint for each would keep the GUI
    // thread busy and late for the user.
    if (on_gui_thread()) apply_status(part);
}

GbkText QtWindow::status_part(StatusPart which) const {
    const int part = static_cast<int>(which);
    if (part < 0 || part >= kStatusParts) return {};
    std::lock_guard lock(mutex_);
    return shown_.status[part];
}

void QtWindow::apply_pending_statuses() {
    std::array<bool, kStatusParts> pending{};
    {
        std::lock_guard lock(mutex_);
        // The flags are copied under the lock and applied outside it, because apply_status takes
        // the lock itself and std::mutex is not recursive.
        pending = shown_.status_pending;
    }
    for (int part = 0; part < kStatusParts; ++part)
        if (pending[static_cast<std::size_t>(part)]) apply_status(part);
}

void QtWindow::apply_status(int part) {
    GbkText text;
    {
        std::lock_guard lock(mutex_);
        text = shown_.status[part];
        shown_.status_pending[part] = false;
    }
    // When a text is set several times between ticks, only the last one is shown.
    main_->status_label(part)->setText(to_qstring(text));
}

// --- edit boxes ---

// One GUI-thread update per write, each raising the event once.
void QtWindow::set_check(CheckBox box, bool checked) { main_->check(box)->setChecked(checked); }

void QtWindow::set_edit_text(EditBox box, const GbkText& text) {
    // Off the GUI thread, a copy of the text is posted. Each write is posted separately, with none
    // merged, so each raises its own edit_changed.
    if (on_gui_thread())
        apply_edit(box, text);
    else
        queue_->post([this, box, text] { apply_edit(box, text); });
}

void QtWindow::apply_edit(EditBox box, const GbkText& text) {
    QLineEdit* edit = main_->edit(box);
    {
        // The event is raised below, exactly once, whether or not the text changed.
        const QSignalBlocker blocker(edit);
        edit->setText(to_qstring(text));
    }
    // With the box's own text: a write may have been cut to its length limit.
    if (events_ && !closing()) events_->edit_changed(box, to_gbk(edit->text()));
}

// --- buttons ---

void QtWindow::set_button_enabled(Button button, bool enabled) {
    const int i = slot(button);
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        shown_.enabled[i] = enabled;
        // Only the first change since the last apply posts. Later changes only update
        // shown_.enabled, and the one posted apply reads the latest value. For example, disable,
        // enable and disable from a worker post once, and the button ends disabled.
        post = !std::exchange(shown_.enabled_pending[i], true);
    }
    if (on_gui_thread())
        apply_button(i);
    else if (post)
        queue_->post([this, i] { apply_button(i); });
}

bool QtWindow::is_button_enabled(Button button) const {
    std::lock_guard lock(mutex_);
    // The answer comes from shown_, which may be ahead of the widget while an apply is pending.
    return shown_.enabled[slot(button)];
}

void QtWindow::apply_button(int button) {
    bool enabled = false;
    {
        std::lock_guard lock(mutex_);
        enabled = shown_.enabled[button];
        shown_.enabled_pending[button] = false;
    }
    main_->button(Button(button))->setEnabled(enabled);
}

// --- elapsed timer ---

int QtWindow::timer_period() const {
    std::lock_guard lock(mutex_);
    return shown_.timer_period;
}

void QtWindow::set_timer_period(int milliseconds) {
    // Negative periods count as 0, which stops the timer.
    const int period = std::max(milliseconds, 0);
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        // The same period again does nothing, and a running timer is not restarted.
        if (period == shown_.timer_period) return;
        shown_.timer_period = period;
        // A new positive period restarts the count from now.
        shown_.timer_restart = period > 0;
        post = !std::exchange(shown_.timer_pending, true);
    }
    if (on_gui_thread())
        apply_timer();
    else if (post)
        queue_->post([this] { apply_timer(); });
}

void QtWindow::apply_timer() {
    int period = 0;
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        period = shown_.timer_period;
        restart = std::exchange(shown_.timer_restart, false);
        shown_.timer_pending = false;
    }
    if (period <= 0) {
        elapsed_timer_->stop();
    } else if (restart || !elapsed_timer_->isActive() || elapsed_timer_->interval() != period) {
        elapsed_timer_->start(period);
        ++timer_starts_;
    }
}

// --- dialogs ---

template <class T>
T QtWindow::call_on_gui(std::function<T()> run, T if_closing) {
    // On the GUI thread the job runs inline, unless the window is closing, when if_closing is
    // returned at once.
    if (on_gui_thread()) return closing() ? if_closing : run();
    // From a worker, dialogs_ hands the job to the queue and gives back its answer, or if_closing
    // when the window closes first.
    return dialogs_.call<T>([this](std::function<void()> job) { queue_->post(std::move(job)); }, std::move(run),
                            if_closing);
}

void QtWindow::show_message(const GbkText& text, const GbkText& caption) {
    // The bool only fits call_on_gui and is dropped.
    call_on_gui<bool>(
        [this, text, caption] {
            run_message(text, caption);
            return true;
        },
        false);
}

bool QtWindow::ask_yes_no(const GbkText& text, const GbkText& caption) {
    // A closing window answers false, the same as No.
    return call_on_gui<bool>([this, text, caption] { return run_question(text, caption); }, false);
}

std::optional<std::string> QtWindow::choose_save_path(const GbkText& proposed_name, const std::string& folder,
                                                      ExportFormat& format) {
    // The dialog writes the chosen type into its own copy: a worker that gave
    // up waiting (the window closing) must not have `format` written later.
    auto answer = call_on_gui<std::optional<std::pair<std::string, ExportFormat>>>(
        [this, proposed_name, folder, offered = format] {
            ExportFormat chosen = offered;
            auto path = run_save_dialog(proposed_name, folder, chosen);
            return path ? std::optional(std::pair(std::move(*path), chosen)) : std::nullopt;
        },
        std::nullopt);
    // A cancel, or the window closing, leaves format as it was.
    if (!answer) return std::nullopt;
    format = answer->second;
    return std::move(answer->first);
}

void QtWindow::run_message(const GbkText& text, const GbkText& caption) {
    QMessageBox box(QMessageBox::NoIcon, to_qstring(caption), to_qstring(text), QMessageBox::Ok,
                    main_.get());
    box.setObjectName(QStringLiteral("message_box"));
    // open_dialog_ lets begin_shutdown reject this box; it is cleared when exec returns, before
    // the box on the stack is destroyed.
    open_dialog_ = &box;
    box.exec();
    open_dialog_ = nullptr;
}

bool QtWindow::run_question(const GbkText& text, const GbkText& caption) {
    QMessageBox box(QMessageBox::Question, to_qstring(caption), to_qstring(text),
                    QMessageBox::Yes | QMessageBox::No, main_.get());
    box.setObjectName(QStringLiteral("question_box"));
    open_dialog_ = &box;
    const int answer = box.exec();
    open_dialog_ = nullptr;
    // Closing the box in any other way counts as No.
    return answer == QMessageBox::Yes;
}

std::optional<std::string> QtWindow::run_save_dialog(const GbkText& proposed_name, const std::string& folder,
                                                     ExportFormat& format) {
    SaveDialog dialog(main_.get(), qtext(kSaveDialogTitle));
    dialog.setObjectName(QStringLiteral("save_dialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // The filters follow the order of kExportFormats, so a filter's index is its format's index.
    for (const ExportFormat f : kExportFormats) filters << to_qstring(export_file_type(f));
    dialog.setNameFilters(filters);
    const auto type_chosen = [&dialog, &filters] {
        const auto i = filters.indexOf(dialog.selectedNameFilter());
        // A filter not in the list falls back to CsvGbk.
        return i >= 0 ? kExportFormats[i] : ExportFormat::CsvGbk;
    };
    // Choosing a type puts its extension on the name in the box; a name
    // accepted with the other type's extension, or none, gets the chosen one
    // before the dialog asks about replacing a file.
    const auto suffix_of = [](ExportFormat f) {
        const std::string_view extension = export_format_info(f).extension.substr(1);  // without the dot
        return QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, type_chosen, suffix_of] {
        // Both the default suffix and the name in the box follow the newly chosen type.
        dialog.setDefaultSuffix(suffix_of(type_chosen()));
        if (auto* name = dialog.name_box()) name->setText(fit_to_type(name->text(), type_chosen()));
    });
    dialog.setDefaultSuffix(suffix_of(format));
    dialog.fit_name = [type_chosen](const QString& name) { return fit_to_type(name, type_chosen()); };
    dialog.selectNameFilter(to_qstring(export_file_type(format)));
    // The folder is decoded as Qt decodes file names, and the returned path is encoded back the
    // same way.
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    dialog.selectFile(to_qstring(proposed_name));
    open_dialog_ = &dialog;
    const int result = dialog.exec();
    open_dialog_ = nullptr;
    const QStringList chosen = dialog.selectedFiles();
    // An empty selection counts as a cancel too.
    if (result != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
    format = type_chosen();
    // A native dialog has no name box to fit: the path it gave is fitted here.
    const QString path = fit_to_type(chosen.first(), format);
    // Only a path changed by fitting needs its own replace question, since the dialog already
    // asked about the unchanged one; No cancels the save.
    if (path != chosen.first() && QFileInfo::exists(path) &&
        !run_question(replace_question(QFile::encodeName(path).toStdString()), replace_caption()))
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

// --- clipboard and browser ---

void QtWindow::set_clipboard(const GbkText& text) {
    // The text is copied into the lambda, so the lambda can be posted from any thread.
    auto apply = [text] { QGuiApplication::clipboard()->setText(to_qstring(text)); };
    if (on_gui_thread())
        apply();
    else
        queue_->post(std::move(apply));
}

void QtWindow::set_title(const GbkText& title) {
    auto apply = [this, title] { main_->setWindowTitle(to_qstring(title)); };
    if (on_gui_thread())
        apply();
    else
        queue_->post(std::move(apply));
}

// Only web addresses (input_rules.h).
void QtWindow::open_url(const GbkText& url) {
    const QString address = to_qstring(url);
    // An address that is refused does nothing and shows no message.
    if (!is_web_address(address.toStdString())) return;
    // StrictMode rejects a malformed address instead of repairing it.
    const QUrl target(address, QUrl::StrictMode);
    if (!target.isValid()) return;
    auto apply = [this, target] {
        // Checked again when it runs, because the window may have begun closing while the job was
        // queued.
        if (!closing()) QDesktopServices::openUrl(target);
    };
    if (on_gui_thread())
        apply();
    else
        queue_->post(std::move(apply));
}

}  // namespace lanyi
