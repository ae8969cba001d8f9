#include "presenter/window_presenter.h"

#include "harvest/harvest_control.h"

namespace lanyi {

WindowPresenter::WindowPresenter(Window& window, Harvest& harvest, WindowEvents& next)
    : window_(window), harvest_(harvest), next_(next) {}

bool WindowPresenter::may_discard_list(Question question) {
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
    // A running search ignores a new start: nothing to ask about.
    const bool ignored = button == Button::StartCompanies && harvest_.state.load() != HarvestState::Idle;
    const std::optional<Question> question = question_for(button);
    if (question && !ignored && !may_discard_list(*question)) return;
    next_.button_clicked(button);
}

void WindowPresenter::list_double_clicked(int row) {
    if (row >= 0) next_.list_double_clicked(row);
}

bool WindowPresenter::may_close() { return next_.may_close() && may_discard_list(Question::Close); }

ListMenuActions WindowPresenter::list_menu(
    std::function<bool(const std::function<bool()>& may_replace_list)> retry_failed, std::function<double()> pace,
    std::function<void(double)> set_pace) {
    ListMenuActions actions;
    if (retry_failed)
        actions.retry_failed = [this, retry = std::move(retry_failed)] {
            retry([this] { return may_discard_list(Question::RetryFailed); });
        };
    actions.pace = std::move(pace);
    actions.set_pace = std::move(set_pace);
    return actions;
}

}  // namespace lanyi
