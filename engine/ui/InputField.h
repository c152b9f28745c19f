#pragma once
// InputField: a single-line text entry.
//
// Pressing it selects and focuses it (the platform's text input, the IME on a phone, is turned
// on); while focused it takes the text typed and the editing keys of each frame from the Input
// service: Backspace, Delete, Left, Right, Home, End; Return ends the edit (onEndEdit, then
// onSubmit), Escape restores the text it had when focused and ends the edit; losing the
// selection ends it too.
//
// Every insertion is checked: control characters are refused, characterLimit counts characters
// (not bytes; 0 is no limit), and the content type admits only its characters (digits and a
// leading '-' for integers, one '.' more for decimals, ASCII letters and digits for
// alphanumeric, the address characters and one '@' for e-mail). A Password field shows one
// asteriskChar per character. onValidateInput, when set, has the last word on each character
// (return 0 to refuse it). Text set from code goes through the same checks.
//
// The text component shows the text (rich text off, so typed tags stay text); the placeholder
// is shown while the text is empty; a caret child of the text node blinks at the caret while
// focused.

#include <functional>
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Node.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Graphic;
class Text;

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, EmailAddress, Password };

class InputField final : public Cloneable<InputField, Selectable> {
public:
    InputField() = default;
    InputField(const InputField& o);
    std::string_view typeName() const override { return "InputField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);

    Text* textComponent() const;
    void setTextComponent(Text* text);
    Graphic* placeholder() const;
    void setPlaceholder(Graphic* placeholder);

    int characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int limit);
    ContentType contentType() const { return contentType_; }
    void setContentType(ContentType type);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    char32_t asteriskChar() const { return asterisk_; }
    void setAsteriskChar(char32_t c);
    // Blinks per second; 0 keeps the caret steady.
    float caretBlinkRate() const { return blinkRate_; }
    void setCaretBlinkRate(float rate) { blinkRate_ = rate; }

    // (text so far, caret position in characters, character) -> the character to insert, or 0.
    std::function<char32_t(const std::string&, int, char32_t)> onValidateInput;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    bool isFocused() const { return focused_; }
    void activateInputField();
    void deactivateInputField();
    // Caret position in characters from the start.
    int caretPosition() const { return caret_; }
    void setCaretPosition(int position);
    bool caretVisible() const;
    // What the text component shows (the text, or asterisks for a password).
    std::string displayText() const;
    Node* caretNode() const { return caretNode_.get(); }

    void onPointerDown(PointerEventData& e) override;
    void onSelect() override;
    void onDeselect() override;
    void remapAfterClone(const Node& sourceRoot, Node& cloneRoot) override;

protected:
    void onEnable() override;
    void onDisable() override;
    void update(double dt) override;

private:
    std::string sanitize(const std::string& in) const;
    // The character as this field would insert it at `caret` into `text`, or 0 if refused.
    char32_t validate(const std::string& text, int caret, char32_t ch) const;
    bool insert(char32_t ch);
    void erase(int from, int count);
    void assign(std::string text, bool notify);
    void changed();
    void updateLabel();
    void updateCaret();
    void ensureCaretNode();
    void handleKey(int key);

    std::string text_;
    NodeRef textComponent_;
    NodeRef placeholder_;
    NodeRef caretNode_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    bool readOnly_ = false;
    char32_t asterisk_ = U'*';
    float blinkRate_ = 0.85f;

    bool focused_ = false;
    int caret_ = 0;
    std::string original_;
    uint64_t focusFrame_ = 0;
    double blinkStart_ = 0;
};

}  // namespace engine::ui
