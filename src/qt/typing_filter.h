// Holds typed characters to a rule (presenter/input_rules.h) in the line
// edit it is installed on: a key's text or an input method's commit goes in
// only when the rule takes it, given how many characters of the box stay
// (its length less the selection the typing replaces). Keys held with Ctrl
// are commands (paste, undo, select all) and pass, and so does everything
// that is not typing: pasted or dropped text arrives unfiltered. Lives on the
// GUI thread; install one per box, owned by that box.
#pragma once

#include <QObject>

#include <functional>
#include <string_view>

class QLineEdit;

namespace lanyi {

class TypingFilter : public QObject {
public:
    using Rule = std::function<bool(std::u16string_view typed, int kept)>;
    TypingFilter(QLineEdit* box, Rule rule);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takes(const QString& typed) const;

    QLineEdit* box_;
    Rule rule_;
};

}  // namespace lanyi
