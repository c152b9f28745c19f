/*
 * Drives a text field the way a user would, with clicks, typed text and key taps, and checks its
 * text, label, caret and callbacks. The fixture builds the field with its label and placeholder
 * and records what each callback delivers. Input is queued first and takes effect when a frame
 * runs, which the small helpers do after each call. Most tests therefore focus the field, send
 * input and then compare the results; without focus, typing is ignored.
 */
#include "engine/ui/InputField.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/input/PointerScene.h"

using engine::Node;
using engine::ui::ContentType;
using engine::ui::InputField;
using engine::ui::Text;
using pointertest::screenAt;

namespace {

// Scene with one input field at the centre and an unrelated node far above it. The recorded lists
// start empty for each test, since the test framework builds a new fixture every time.
class Typing : public pointertest::PointerScene {
protected:
    // The base set-up has to come first, because the nodes are created in the scene it prepares.
    // The callbacks are attached before any test body runs, so the lists hold every notification
    // from the start.
    void SetUp() override {
        PointerScene::SetUp();
        Node& n = rectNode("Input", {0, 0}, {600, 100});
        Node& textNode = rectNode("Text", {}, {}, &n, false);
        textNode.getComponent<engine::ui::RectTransform>()->stretchToParent();
        label = &textNode.addComponent<Text>();
        Node& holder = rectNode("Placeholder", {}, {}, &n, false);
        holder.getComponent<engine::ui::RectTransform>()->stretchToParent();
        auto& hint = holder.addComponent<Text>();
        hint.setText("请输入");
        // Both texts cover the whole field. With their raycast targets off, a press goes to the
        // field's node and not to a text on top of it.
        hint.setRaycastTarget(false);
        label->setRaycastTarget(false);
        field = &n.addComponent<InputField>();
        field->setTextComponent(label);
        field->setPlaceholder(&hint);
        field->onValueChanged.add([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.add([this](const std::string& s) { ended.push_back(s); });
        field->onSubmit.add([this](const std::string& s) { submitted.push_back(s); });
        // Its lower edge is at y 550 and the field ends at y 50, so a press here is clearly
        // outside the field.
        rectNode("Elsewhere", {0, 600}, {200, 100});
        frame();
    }
    void focus() { click(screenAt({0, 0})); }
    // Queues the text and runs one frame. Tests that need several inputs in the same frame call
    // the simulate functions directly.
    void type(const std::string& utf8) {
        input().simulateText(utf8);
        frame();
    }
    void key(int code) {
        input().simulateKeyTap(code);
        frame();
    }

    // Plain pointers into the scene; the nodes own these components.
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, ended, submitted;
};

TEST_F(Typing, ClickFocusesAndTypedTextShows) {
    type("ignored");
    EXPECT_EQ(field->text(), "") << "not focused yet";
    auto* backend = dynamic_cast<engine::HeadlessBackend*>(&engine().backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_FALSE(backend->textInputOn());
    focus();
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(backend->textInputOn()) << "the platform's text entry (the IME) is asked for";
    EXPECT_TRUE(field->placeholder()->enabled());
    type("ab");
    type("中");
    EXPECT_EQ(field->text(), "ab中");
    EXPECT_EQ(label->text(), "ab中");
    EXPECT_FALSE(field->placeholder()->enabled());
    // Changes are reported per character, not per chunk: \"ab\" arrives in one call but gives two
    // entries, while the three UTF-8 bytes of the last character give one.
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "ab中"}));
    EXPECT_FALSE(label->richText()) << "typed tags stay text";
}

TEST_F(Typing, ContentTypesAdmitOnlyTheirCharacters) {
    struct Case {
        ContentType type;
        const char* typed;
        const char* expected;
    };
    // In the integer row the letter, the second minus and the dot are dropped. The decimal row
    // keeps its first dot and loses the second. The e-mail row collapses the doubled dot and the
    // doubled @, yet keeps the later dot in \"c.d\".
    const Case cases[] = {
        {ContentType::Standard, "中文 ok!", "中文 ok!"},
        {ContentType::IntegerNumber, "-12a-3.4", "-1234"},
        {ContentType::DecimalNumber, "-1.2.3x", "-1.23"},
        {ContentType::Alphanumeric, "ab_1 中Z", "ab1Z"},
        {ContentType::EmailAddress, "a..b@@c.d", "a.b@c.d"},
        {ContentType::Password, "pa ss", "pa ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText("");
        field->setContentType(c.type);
        focus();
        type(c.typed);
        EXPECT_EQ(field->text(), c.expected);
        // Return ends the edit, so the next case clears the field and switches its type while it
        // is not focused.
        key(SDLK_RETURN);
    }
    // This relies on the password row being the last one. The label is masked, while text()
    // returned the real characters above.
    EXPECT_EQ(label->text(), "*****") << "a password shows one asterisk per character";
}

TEST_F(Typing, NothingGoesBeforeTheSignOfANumber) {
    field->setContentType(ContentType::IntegerNumber);
    focus();
    type("-5");
    key(SDLK_HOME);
    // With the caret before the minus, the digit is refused because it would precede the sign, and
    // the second minus is refused as well.
    type("7-");
    EXPECT_EQ(field->text(), "-5");
}

TEST_F(Typing, CharacterLimitCountsCharactersNotBytes) {
    field->setCharacterLimit(3);
    focus();
    // Four characters take twelve bytes in UTF-8; a limit counted in bytes would leave just the
    // first one.
    type("你好世界");
    EXPECT_EQ(field->text(), "你好世");
    field->setText("abcdef");
    EXPECT_EQ(field->text(), "abc") << "text from code is held to the limit too";
    // Lowering the limit trims the text already there, without a new setText.
    field->setCharacterLimit(2);
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(Typing, EditingKeysMoveTheCaretAndDelete) {
    focus();
    type("你好ab");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "你好a");
    key(SDLK_HOME);
    key(SDLK_RIGHT);
    // Home and Right put the caret at 1, so Delete takes the second character and leaves the caret
    // where it is. The typed character then goes in at 1.
    key(SDLK_DELETE);
    EXPECT_EQ(field->text(), "你a");
    EXPECT_EQ(field->caretPosition(), 1);
    type("们");
    EXPECT_EQ(field->text(), "你们a");
    key(SDLK_END);
    key(SDLK_LEFT);
    // End and Left put the caret at 2, between the inserted character and the \"a\", so Backspace
    // removes the inserted one.
    key(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "你a");
    key(SDLK_HOME);
    key(SDLK_BACKSPACE);  // nothing before the caret
    EXPECT_EQ(field->text(), "你a");
}

TEST_F(Typing, TypedAndKeysInOneFrameApplyInOrder) {
    focus();
    input().simulateText("ab");
    input().simulateKeyTap(SDLK_BACKSPACE);
    input().simulateText("c");
    // One frame handles all three inputs. Backspace has to remove the \"b\" before \"c\" arrives;
    // applying all text ahead of the keys would give \"ab\" instead of \"ac\".
    frame();
    EXPECT_EQ(field->text(), "ac");
}

TEST_F(Typing, ReturnEndsTheEditAndSubmits) {
    focus();
    type("42");
    key(SDLK_RETURN);
    EXPECT_FALSE(field->isFocused());
    // The cast to a reference throws if the backend is of another type, so no null check is needed
    // here.
    EXPECT_FALSE(dynamic_cast<engine::HeadlessBackend&>(engine().backend()).textInputOn());
    EXPECT_EQ(ended, (std::vector<std::string>{"42"}));
    EXPECT_EQ(submitted, (std::vector<std::string>{"42"}));
    type("more");
    EXPECT_EQ(field->text(), "42");
}

TEST_F(Typing, EscapeRestoresTheTextItHadWhenFocused) {
    field->setText("old");
    focus();
    type("er");
    key(SDLK_ESCAPE);
    EXPECT_EQ(field->text(), "old");
    // Escape still ends the edit, so listeners hear the restored text, but nothing counts as
    // submitted.
    EXPECT_EQ(ended, (std::vector<std::string>{"old"}));
    EXPECT_TRUE(submitted.empty());
}

TEST_F(Typing, PressingElsewhereEndsTheEdit) {
    focus();
    type("x");
    click(screenAt({0, 600}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"x"}));
    focus();
    EXPECT_TRUE(field->isFocused()) << "and it can be focused again";
}

TEST_F(Typing, TextFromCodeIsCheckedAndNotifiesOnChange) {
    field->setContentType(ContentType::IntegerNumber);
    field->setText("12ab3\n4");
    EXPECT_EQ(field->text(), "1234");
    field->setText("1234");
    field->setTextWithoutNotify("9");
    // Three calls leave one entry: the first changes the text, the second sets the value it
    // already has, and the third is silent. The silent one still updates the label.
    EXPECT_EQ(changes, (std::vector<std::string>{"1234"}));
    EXPECT_EQ(label->text(), "9");
}

TEST_F(Typing, OwnValidatorHasTheLastWord) {
    // Returning 0 rejects the character; returning another value puts that character in.
    field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t { return c == U'x' ? 0 : c; };
    focus();
    type("axbx");
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(Typing, ReadOnlyTakesNoTyping) {
    field->setText("fixed");
    field->setReadOnly(true);
    focus();
    type("z");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "fixed");
}

TEST_F(Typing, CaretBlinksWhileFocusedOnly) {
    EXPECT_FALSE(field->caretVisible());
    focus();
    ASSERT_NE(field->caretNode(), nullptr);
    auto* caretImage = field->caretNode()->getComponent<engine::ui::Image>();
    EXPECT_TRUE(field->caretVisible());
    EXPECT_TRUE(caretImage->enabled());
    // A full blink lasts 1/0.85, about 1.18 seconds, and the caret is hidden in the second half,
    // from about 0.59. A step of 0.7 lands inside that half.
    engine().step(0.7);  // past half a blink at 0.85 blinks a second
    EXPECT_FALSE(field->caretVisible());
    EXPECT_FALSE(caretImage->enabled());
    type("a");
    EXPECT_TRUE(field->caretVisible()) << "typing restarts the blink";
    float x1 = field->caretNode()->getComponent<engine::ui::RectTransform>()->anchoredPosition().x;
    type("bcd");
    float x2 = field->caretNode()->getComponent<engine::ui::RectTransform>()->anchoredPosition().x;
    EXPECT_GT(x2, x1) << "the caret follows the text";
    key(SDLK_RETURN);
    EXPECT_FALSE(caretImage->enabled());
}

TEST_F(Typing, CloneShowsItsTextInItsOwnLabel) {
    field->setText("src");
    auto copy = field->node().clone();
    auto* cf = copy->getComponent<InputField>();
    ASSERT_NE(cf, nullptr);
    // The copy's references have to point at its own children. If they still pointed at the
    // source, setting the copy's text would change the source's label.
    EXPECT_EQ(&cf->textComponent()->node(), copy->find("Text"));
    EXPECT_EQ(&cf->placeholder()->node(), copy->find("Placeholder"));
    EXPECT_TRUE(cf->onEndEdit.empty());
    cf->setText("copy");
    EXPECT_EQ(label->text(), "src");
    EXPECT_EQ(cf->textComponent()->text(), "copy");
}

}  // namespace
