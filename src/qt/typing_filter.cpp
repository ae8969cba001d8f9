#include "qt/typing_filter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace lanyi {

TypingFilter::TypingFilter(QLineEdit* box, Rule rule) : QObject(box), box_(box), rule_(std::move(rule)) {
    box->installEventFilter(this);
}

bool TypingFilter::takes(const QString& typed) const {
    const auto kept = static_cast<int>(box_->text().size() - box_->selectedText().size());
    return rule_(std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                                     static_cast<std::size_t>(typed.size())),
                 kept);
}

bool TypingFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held with Ctrl is a command, whatever text the platform attaches to it.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
        if (!takes(key->text())) return true;
    } else if (event->type() == QEvent::InputMethod) {
        // Text committed by an input method is typed text too.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (!takes(im->commitString())) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lanyi
