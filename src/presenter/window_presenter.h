// Between a view's events and the harvest: asks before a list that was
// never exported (or changed since) goes, by closing, a new search,
// clearing or a retry (window_texts.h), and keeps the double click to the
// row under the pointer. While a batch runs (batch_runner.h), 停止 and the
// timer go to it and the other buttons do nothing. Everything else passes
// through unchanged.
//
// The view's thread, like the events it forwards; `window` answers the
// questions. Holds references: the harvest and `next` outlive it.
#pragma once

#include <functional>

#include "harvest/harvest.h"
#include "harvest/list_menu_actions.h"
#include "harvest/window.h"
#include "presenter/batch_runner.h"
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
    // `may_discard_list`, which the retry takes as its guard; its batch is
    // start_batch. Nothing is retried while a batch runs.
    ListMenuActions list_menu(std::function<bool(const std::function<bool()>& may_replace_list)> retry_failed,
                              std::function<double()> pace, std::function<void(double)> set_pace);

    // The batch the window runs; null for none. Set before the window shows.
    void set_batch_runner(BatchRunner* runner) { batch_ = runner; }
    bool batch_running() const { return batch_ && batch_->running(); }
    // The batch dialog's 开始: its text read as a batch file is, refused with
    // the line at fault; refused while a harvest or a batch runs; else,
    // once the user agrees to lose an unexported list, started.
    BatchStart start_batch(std::string_view searches, bool source_columns);

    // WindowEvents
    void window_created() override { next_.window_created(); }
    void edit_changed(EditBox box, const GbkText& text) override { next_.edit_changed(box, text); }
    void check_changed(CheckBox box, bool checked) override { next_.check_changed(box, checked); }
    void button_clicked(Button button) override;
    void timer_tick() override;
    // `row`: the row under the pointer, -1 on the list's blank space, which
    // opens nothing.
    void list_double_clicked(int row) override;
    bool may_close() override;
    void close_requested() override;

private:
    Window& window_;
    Harvest& harvest_;
    WindowEvents& next_;
    BatchRunner* batch_ = nullptr;
};

}  // namespace lanyi
