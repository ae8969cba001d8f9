/*
 * Stands as a filter in front of `next_`: each event either goes on unchanged, is dropped, or
 * first needs a yes from the user when the list holds unexported rows. While a batch runs, the
 * batch runner takes Stop and the timer's ticks instead. The list menu's retry and batch entries
 * are wrapped so that they go through the same question.
 */
#include "presenter/window_presenter.h"

#include "batch/search_lines.h"
#include "harvest/harvest_control.h"

namespace lanyi {

WindowPresenter::WindowPresenter(Window& window, Harvest& harvest, WindowEvents& next)
    : window_(window), harvest_(harvest), next_(next) {}

bool WindowPresenter::may_discard_list(Question question) {
    // When nothing is unexported, no question is shown at all.
    return !list_unexported(harvest_) || window_.ask_yes_no(question_text(question), question_caption(question));
}

std::optional<Question> WindowPresenter::question_for(Button button) {
    switch (button) {
        case Button::StartCompanies: return Question::NewSearch;
        case Button::ClearAll: return Question::ClearAll;
        case Button::ClearContacts: return Question::ClearContacts;
        default: return std::nullopt;
    }
}

void WindowPresenter::button_clicked(Button button) {
    // During a batch every other button, the clear buttons included, is dropped without any
    // question.
    if (batch_running()) {
        if (button == Button::Stop) batch_->stop();
        return;
    }
    // A running search ignores a new start: nothing to ask about.
    const bool ignored = button == Button::StartCompanies && harvest_.state.load() != HarvestState::Idle;
    const std::optional<Question> question = question_for(button);
    // Buttons with no question go straight on, and so does a start that the running search will
    // ignore.
    if (question && !ignored && !may_discard_list(*question)) return;
    next_.button_clicked(button);
}

void WindowPresenter::list_double_clicked(int row) {
    if (row >= 0) next_.list_double_clicked(row);
}

void WindowPresenter::timer_tick() {
    if (batch_running()) batch_->timer_tick();
    else next_.timer_tick();
}

void WindowPresenter::close_requested() {
    // The batch is stopped before the close is passed on, so no later search starts while the
    // window goes.
    if (batch_running()) batch_->stop();
    next_.close_requested();
}

BatchStart WindowPresenter::start_batch(std::string_view searches, bool source_columns) {
    // The checks run in this order so that a busy window says so before parsing, and a bad text is
    // refused before the user is asked. A declined question returns the default BatchStart.
    if (!batch_ || batch_->running() || harvest_.state.load() != HarvestState::Idle)
        return {false, std::string(batch_busy_text())};
    BatchTasks batch = parse_batch_text(searches);
    if (!batch.error.empty()) return {false, batch_refused_text(batch.error)};
    if (!may_discard_list(Question::Batch)) return {};
    batch_->start(std::move(batch.tasks), source_columns);
    return {true, {}};
}

// `next_` is asked first; when it refuses, no question about the list appears.
bool WindowPresenter::may_close() { return next_.may_close() && may_discard_list(Question::Close); }

ListMenuActions WindowPresenter::list_menu(
    std::function<bool(const std::function<bool()>& may_replace_list)> retry_failed, std::function<double()> pace,
    std::function<void(double)> set_pace) {
    ListMenuActions actions;
    if (retry_failed)
        actions.retry_failed = [this, retry = std::move(retry_failed)] {
            if (!batch_running()) retry([this] { return may_discard_list(Question::RetryFailed); });
        };
    actions.pace = std::move(pace);
    actions.set_pace = std::move(set_pace);
    actions.start_batch = [this](std::string_view searches, bool source_columns) {
        return start_batch(searches, source_columns);
    };
    return actions;
}

}  // namespace lanyi
