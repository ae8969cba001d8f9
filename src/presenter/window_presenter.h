// Between a view's events and the harvest: asks before a list that was
// never exported (or changed since) goes, by closing, a new search,
// clearing or a retry (window_texts.h), and keeps the double click to the
// row under the pointer. Everything else passes through unchanged.
//
// The view's thread, like the events it forwards; `window` answers the
// questions. Holds references: the harvest and `next` outlive it.
#pragma once

#include <functional>

#include "harvest/harvest.h"
#include "harvest/list_menu_actions.h"
#include "harvest/window.h"
#include "presenter/window_texts.h"

namespace lanyi {

class WindowPresenter final : public WindowEvents {
public:
    WindowPresenter(Window& window, Harvest& harvest, WindowEvents& next);

    // Whether the list may go for `question`'s act: nothing to lose, or the
    // user said Yes.
    bool may_discard_list(Question question);
    // The question a click asks first, if any.
    static std::optional<Question> question_for(Button button);

    // The list menu over `actions`: its retry asks first through
    // `may_discard_list`, which the retry takes as its guard.
    ListMenuActions list_menu(std::function<bool(const std::function<bool()>& may_replace_list)> retry_failed,
                              std::function<double()> pace, std::function<void(double)> set_pace);

    // WindowEvents
    void window_created() override { next_.window_created(); }
    void edit_changed(EditBox box, const GbkText& text) override { next_.edit_changed(box, text); }
    void check_changed(CheckBox box, bool checked) override { next_.check_changed(box, checked); }
    void button_clicked(Button button) override;
    void timer_tick() override { next_.timer_tick(); }
    // `row`: the row under the pointer, -1 on the list's blank space, which
    // opens nothing.
    void list_double_clicked(int row) override;
    bool may_close() override;
    void close_requested() override { next_.close_requested(); }

private:
    Window& window_;
    Harvest& harvest_;
    WindowEvents& next_;
};

}  // namespace lanyi
