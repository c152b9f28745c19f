/*
 * Turns the frame's input events into edits of a single line of text. While the field is focused,
 * update passes typed characters to insert and keys to handleKey; successful edits end in changed,
 * which refreshes the label and fires onValueChanged. Whole strings go through assign and sanitize
 * instead, which apply the same per-character validate. text_ is UTF-8 but caret_ counts code
 * points, so edits decode, change and encode again. The caret is an Image on a child node of the
 * text, created on first focus and placed from the text's layout.
 */
#include "engine/ui/InputField.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/loop/Engine.h"
#include "engine/render/FontRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

// ---- UTF-8, by code points; malformed bytes count as one character each ----

std::size_t sequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = sequenceLength(c);
        if (i + n > s.size()) n = 1;
        // The mask keeps the payload bits of the lead byte, and each following byte adds six more:
        // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad sequence only the lead byte is consumed, so the bytes behind it are read
        // afresh and a valid character among them survives.
        if (!ok) {
            cp = 0xFFFD;
            n = 1;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string encode(const std::vector<char32_t>& cps, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string out;
    to = std::min(to, cps.size());
    for (std::size_t i = from; i < to; ++i) append(out, cps[i]);
    return out;
}

bool asciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr std::u32string_view kEmailSymbols = U"!#$%&'*+-/=?^_`{|}~";

}  // namespace

// Caret position, focus and original_ are not copied, so a clone does not start out in the middle
// of an edit. The node references still name the source's nodes until remapAfterClone replaces
// them.
InputField::InputField(const InputField& o)
    : Cloneable(o),
      onValidateInput(o.onValidateInput),
      text_(o.text_),
      textComponent_(o.textComponent_),
      placeholder_(o.placeholder_),
      caretNode_(o.caretNode_),
      characterLimit_(o.characterLimit_),
      contentType_(o.contentType_),
      readOnly_(o.readOnly_),
      asterisk_(o.asterisk_),
      blinkRate_(o.blinkRate_) {}

Text* InputField::textComponent() const {
    Node* n = textComponent_.get();
    return n ? n->getComponent<Text>() : nullptr;
}

void InputField::setTextComponent(Text* text) {
    textComponent_ = text ? NodeRef(&text->node()) : NodeRef();
    updateLabel();
}

Graphic* InputField::placeholder() const {
    Node* n = placeholder_.get();
    return n ? n->getComponent<Graphic>() : nullptr;
}

void InputField::setPlaceholder(Graphic* placeholder) {
    placeholder_ = placeholder ? NodeRef(&placeholder->node()) : NodeRef();
    updateLabel();
}

void InputField::setCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    // Running the current text through assign applies the new limit at once: a limit of 3 turns
    // "hello" into "hel" and notifies. Zero means no limit.
    assign(text_, true);
}

void InputField::setContentType(ContentType type) {
    contentType_ = type;
    assign(text_, true);
}

void InputField::setAsteriskChar(char32_t c) {
    asterisk_ = c ? c : U'*';
    updateLabel();
}

// ---------------------------------------------------------------- validation

char32_t InputField::validate(const std::string& text, int caret, char32_t ch) const {
    if (ch < 0x20 || ch == 0x7F) return 0;  // one line, no control characters
    auto cps = decode(text);
    // The position is where ch would be inserted, in code points; a result of 0 refuses the
    // character.
    std::size_t pos = std::size_t(std::clamp(caret, 0, int(cps.size())));
    bool leadingMinus = !cps.empty() && cps[0] == U'-';
    switch (contentType_) {
    case ContentType::Standard:
    case ContentType::Password: break;
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber: {
        // With "-5" and the caret at 0, typing 3 would give "3-5". This also refuses a second
        // minus there.
        if (pos == 0 && leadingMinus) return 0;  // nothing goes before the sign
        if (digit(ch)) break;
        if (ch == U'-' && pos == 0) break;
        bool decimal = contentType_ == ContentType::DecimalNumber;
        if (decimal && ch == U'.' && std::find(cps.begin(), cps.end(), U'.') == cps.end()) break;
        return 0;
    }
    case ContentType::Alphanumeric:
        if (asciiLetter(ch) || digit(ch)) break;
        return 0;
    case ContentType::EmailAddress: {
        if (asciiLetter(ch) || digit(ch) || kEmailSymbols.find(ch) != std::u32string_view::npos) break;
        if (ch == U'@' && std::find(cps.begin(), cps.end(), U'@') == cps.end()) break;
        if (ch == U'.') {
            // Both neighbours are checked because the caret may stand in the middle of the text,
            // where a dot can touch one on either side.
            bool prevDot = pos > 0 && cps[pos - 1] == U'.';
            bool nextDot = pos < cps.size() && cps[pos] == U'.';
            if (!prevDot && !nextDot) break;
        }
        return 0;
    }
    }
    // The callback sees only characters that passed the rules above. It may swap the character or
    // return 0 to drop it, and its result is not checked against those rules again.
    if (onValidateInput) return onValidateInput(text, int(pos), ch);
    return ch;
}

std::string InputField::sanitize(const std::string& in) const {
    std::string out;
    int count = 0;
    for (char32_t ch : decode(in)) {
        if (characterLimit_ > 0 && count >= characterLimit_) break;
        // Each character is judged against what has been kept so far, as if typed at its end, so
        // decimal "1.2.3" becomes "1.23". Refused characters do not count towards the limit.
        char32_t v = validate(out, count, ch);
        if (!v) continue;
        append(out, v);
        ++count;
    }
    return out;
}

// ---------------------------------------------------------------- text

void InputField::assign(std::string text, bool notify) {
    std::string clean = sanitize(text);
    bool differs = clean != text_;
    text_ = std::move(clean);
    // The new text may be shorter, and the caret must stay within 0..length before updateLabel
    // places it.
    caret_ = std::clamp(caret_, 0, int(decode(text_).size()));
    updateLabel();
    // Listeners run last, when text, caret and label already agree.
    if (differs && notify) onValueChanged.invoke(text_);
}

void InputField::setText(std::string text) { assign(std::move(text), true); }
void InputField::setTextWithoutNotify(std::string text) { assign(std::move(text), false); }

void InputField::changed() {
    // Restarting the blink puts it in its visible half, so the caret stays in sight while typing.
    blinkStart_ = engine() ? engine()->time() : 0;
    updateLabel();
    onValueChanged.invoke(text_);
}

bool InputField::insert(char32_t ch) {
    if (readOnly_) return false;
    auto cps = decode(text_);
    // A full field is turned away before validate, so the callback is not run for a character that
    // cannot fit.
    if (characterLimit_ > 0 && int(cps.size()) >= characterLimit_) return false;
    char32_t v = validate(text_, caret_, ch);
    if (!v) return false;
    std::size_t at = std::size_t(std::clamp(caret_, 0, int(cps.size())));
    cps.insert(cps.begin() + std::ptrdiff_t(at), v);
    text_ = encode(cps);
    caret_ = int(at) + 1;
    changed();
    return true;
}

void InputField::erase(int from, int count) {
    if (readOnly_) return;
    auto cps = decode(text_);
    // Makes Delete at the end of the text do nothing, without firing onValueChanged.
    if (from < 0 || count <= 0 || from >= int(cps.size())) return;
    count = std::min(count, int(cps.size()) - from);
    cps.erase(cps.begin() + from, cps.begin() + from + count);
    text_ = encode(cps);
    caret_ = from;
    changed();
}

std::string InputField::displayText() const {
    if (contentType_ != ContentType::Password) return text_;
    std::string out;
    // One mask character per code point keeps caret_ a valid index into the masked string as well.
    std::size_t n = decode(text_).size();
    for (std::size_t i = 0; i < n; ++i) append(out, asterisk_);
    return out;
}

void InputField::updateLabel() {
    if (Text* t = textComponent()) {
        // With rich text off, typed markup is not interpreted and the label matches the text the
        // caret is measured on.
        if (t->richText()) t->setRichText(false);
        std::string shown = displayText();
        if (t->text() != shown) t->setText(std::move(shown));
    }
    if (Graphic* p = placeholder()) p->setEnabled(text_.empty());
    updateCaret();
}

// ---------------------------------------------------------------- focus

void InputField::activateInputField() {
    // A press and a selection can both lead here. A repeated call while focused must not overwrite
    // original_ or send the caret back to the end.
    if (focused_ || !isActiveAndEnabled() || !isInteractable()) return;
    focused_ = true;
    // Kept so that Escape can restore the text from before the edit.
    original_ = text_;
    caret_ = int(decode(text_).size());
    Engine* e = engine();
    focusFrame_ = e ? e->frameCount() : 0;
    blinkStart_ = e ? e->time() : 0;
    if (e) e->backend().setTextInput(true);
    ensureCaretNode();
    updateCaret();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before onEndEdit fires, so a listener that ends editing again returns at once, and
    // the event is not sent twice.
    focused_ = false;
    if (Engine* e = engine()) e->backend().setTextInput(false);
    updateCaret();
    onEndEdit.invoke(text_);
}

void InputField::setCaretPosition(int position) {
    caret_ = std::clamp(position, 0, int(decode(text_).size()));
    blinkStart_ = engine() ? engine()->time() : 0;
    updateCaret();
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    if (blinkRate_ <= 0) return true;
    // The caret shows in the first half of each blink cycle: at a rate of 2, 0.6 s gives phase 1.2
    // and it is visible, 0.8 s gives 1.6 and it is hidden.
    double elapsed = (engine() ? engine()->time() : 0) - blinkStart_;
    double phase = elapsed * blinkRate_;
    return phase - std::floor(phase) < 0.5;
}

void InputField::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (e.button == PointerButton::Left) activateInputField();
}

void InputField::onSelect() {
    Selectable::onSelect();
    activateInputField();
}

void InputField::onDeselect() {
    Selectable::onDeselect();
    deactivateInputField();
}

void InputField::onEnable() {
    Selectable::onEnable();
    // Brings the stored text in line with the current rules and refreshes the label without
    // telling listeners.
    assign(text_, false);
}

void InputField::onDisable() {
    // Disabling a field during an edit still turns text input off and fires onEndEdit.
    deactivateInputField();
    Selectable::onDisable();
}

// ---------------------------------------------------------------- typing

void InputField::handleKey(int key) {
    int length = int(decode(text_).size());
    switch (key) {
    case SDLK_BACKSPACE:
        if (caret_ > 0) erase(caret_ - 1, 1);
        break;
    case SDLK_DELETE: erase(caret_, 1); break;
    case SDLK_LEFT: setCaretPosition(caret_ - 1); break;
    case SDLK_RIGHT: setCaretPosition(caret_ + 1); break;
    case SDLK_HOME: setCaretPosition(0); break;
    case SDLK_END: setCaretPosition(length); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Editing ends first, so onEndEdit listeners run before those of onSubmit.
        deactivateInputField();
        onSubmit.invoke(text_);
        break;
    case SDLK_ESCAPE:
        // Undoing a real change fires onValueChanged and then onEndEdit; with nothing to undo,
        // just onEndEdit fires.
        if (text_ != original_) {
            text_ = original_;
            caret_ = std::min(caret_, int(decode(text_).size()));
            changed();
        }
        deactivateInputField();
        break;
    default: break;
    }
}

void InputField::update(double dt) {
    Selectable::update(dt);
    Engine* e = engine();
    if (!focused_ || !e) return;
    // A field that becomes non-interactable while focused must give up text input, or it would go
    // on taking keys.
    if (!isInteractable()) {
        deactivateInputField();
        return;
    }
    // What was typed before the press that focused us belongs to no one.
    if (e->frameCount() != focusFrame_) {
        for (const InputEvent& ev : e->frameEvents()) {
            // Enter, Escape or a listener can end the edit partway through the events; what
            // follows in the same frame is then ignored.
            if (!focused_) break;
            if (ev.type == InputEvent::Type::TextInput) {
                // Characters go in one at a time, so a refused one is skipped without losing the
                // rest, and each accepted one fires its own onValueChanged.
                for (char32_t ch : decode(ev.text)) insert(ch);
            } else if (ev.type == InputEvent::Type::KeyDown) {
                handleKey(ev.key);
            }
        }
    }
    updateCaret();
}

// ---------------------------------------------------------------- caret

void InputField::ensureCaretNode() {
    Text* t = textComponent();
    // An existing caret node is reused, including one that came along with a clone.
    if (!t || caretNode_) return;
    Node& n = t->node().createChild("Caret");
    n.setLayer(t->node().layer());
    auto& rt = n.addComponent<RectTransform>();
    // Anchored to the top-left corner of the text's rect, the origin from which updateCaret
    // measures.
    rt.setAnchors({0, 1}, {0, 1});
    auto& img = n.addComponent<Image>();
    // Keeps the caret from catching pointer presses meant for what lies beneath it.
    img.setRaycastTarget(false);
    caretNode_ = &n;
}

void InputField::updateCaret() {
    Node* n = caretNode_.get();
    if (!n) return;
    bool show = focused_ && caretVisible();
    auto* img = n->getComponent<Image>();
    if (img && img->enabled() != show) img->setEnabled(show);
    if (!focused_) return;
    Text* t = textComponent();
    auto* rt = n->getComponent<RectTransform>();
    if (!t || !rt) return;
    if (img && !(img->color() == t->color())) img->setColor(t->color());
    // Place it after the characters before the caret, on the text's (single) line.
    Vec2 size = t->rectTransform().size();
    float fontSize = float(t->fontSize());
    // Measures what is shown, so in a password field the caret follows the width of the mask
    // characters.
    auto cps = decode(displayText());
    std::string before = encode(cps, 0, std::size_t(caret_));
    float prefix = 0;
    if (Engine* e = engine()) prefix = float(e->backend().fonts().measure(before, t->fontSize(), t->bold()));
    const TextLayout& layout = t->layout();
    float lineLeft = 0, lineTop = 0, lineHeight = fontSize;
    if (!layout.lines.empty()) {
        lineLeft = layout.lines[0].x;
        lineTop = layout.lines[0].top;
        lineHeight = layout.lines[0].height > 0 ? layout.lines[0].height : fontSize;
    } else {
        // With no laid-out line the position comes from the alignment, numbered row by row in
        // threes. Value 4 is column 1, row 1: a 200x40 rect and font size 20 give left 100 and top
        // 10.
        int col = int(t->alignment()) % 3, row = int(t->alignment()) / 3;
        lineLeft = col == 0 ? 0 : col == 1 ? size.x * 0.5f : size.x;
        lineTop = row == 0 ? 0 : row == 1 ? (size.y - lineHeight) * 0.5f : size.y - lineHeight;
    }
    // The width grows with the font but never drops below 2: size 20 gives 1.6 and so 2, size 50
    // gives 4.
    rt->setSizeDelta({std::max(2.f, fontSize * 0.08f), lineHeight});
    // Line tops are measured downwards while y points up, hence the minus; half the line height
    // leads to the middle of the line.
    rt->setAnchoredPosition({lineLeft + prefix, -(lineTop + lineHeight * 0.5f)});
}

void InputField::remapAfterClone(const Node& sourceRoot, Node& cloneRoot) {
    Selectable::remapAfterClone(sourceRoot, cloneRoot);
    // Without this the clone would write its text into the source's label and move the source's
    // caret.
    textComponent_ = Node::counterpart(sourceRoot, cloneRoot, textComponent_.get());
    placeholder_ = Node::counterpart(sourceRoot, cloneRoot, placeholder_.get());
    caretNode_ = Node::counterpart(sourceRoot, cloneRoot, caretNode_.get());
}

}  // namespace engine::ui
