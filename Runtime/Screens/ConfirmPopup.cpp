/*
 * Keeps one popup object alive and reuses it for each question. Ask finds or builds it, Open swaps
 * in the pictures and the callback, and the buttons or the Escape hook end in Close. Visibility is
 * the active state of the root under the canvas, so the component itself stays enabled and its
 * hook stays registered while the popup is hidden.
 */
#include "Runtime/Screens/ConfirmPopup.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Screens/UiKit.h"

namespace {
Handle<ConfirmPopup> instance;
/// After the event system (100): the popup answers Escape before any Update runs.
constexpr int EscapeHookOrder = 200;
} // namespace

// A popup already marked for destruction counts as none, so Ask builds a fresh one instead of
// opening one about to vanish.
ConfirmPopup* ConfirmPopup::Instance() {
    ConfirmPopup* p = instance.Get();
    return p && !p->IsDestroying() && !p->gameObject().IsDestroying() ? p : nullptr;
}

bool ConfirmPopup::IsOpen() {
    const ConfirmPopup* p = Instance();
    return p && p->root && p->root->ActiveSelf();
}

void ConfirmPopup::Ask(const std::string& questionSprite, const std::string& questionWords,
                       const std::string& subSprite, const std::string& subWords, std::function<void()> yes) {
    if (!Instance()) GameObject::Create("CONFIRM_POPUP")->AddComponent<ConfirmPopup>();
    // Looked up again because Awake sets the handle while the component is being added.
    if (ConfirmPopup* p = Instance()) p->Open(questionSprite, questionWords, subSprite, subWords, std::move(yes));
}

void ConfirmPopup::Ask(const Question& q, std::function<void()> yes) {
    Ask(q.sprite, q.words, q.subSprite, q.subWords, std::move(yes));
}

void ConfirmPopup::Awake() {
    instance = this;
    Canvas* canvas = UiKit::MakeCanvas("CONFIRM_CANVAS", CanvasOrder, &transform());
    RectTransform* popup = UiKit::Fill(UiKit::Rect("POPUP", canvas->transform(), UiKit::Center, {}, {}));
    root = &popup->gameObject();
    UiKit::Veil(popup->transform(), 0.5f);
    Transform& centre = UiKit::Rect("CENTRE", popup->transform(), UiKit::Center, {}, {})->transform();
    UiKit::Picture("panel_popup", centre, UiKit::Center, {}, PanelSize, true, " ");
    UiKit::Picture("label_confirm_action", centre, UiKit::Center, TitlePos, TitleSize, false, std::nullopt);
    questionPicture =
        UiKit::Picture("label_q_quit_match", centre, UiKit::Center, QuestionPos, QuestionSize, false, std::nullopt);
    subPicture = UiKit::Picture("label_q_sub_quit", centre, UiKit::Center, SubPos, SubSize, false, std::nullopt);
    yesButton = UiKit::Button("confirm_yes", "label_yes", centre, UiKit::Center, YesPos, BtnSize, [this] { Yes(); });
    noButton = UiKit::Button("danger_no", "label_no", centre, UiKit::Center, NoPos, BtnSize, [this] { Close(); });
    // Built hidden; the question pictures set above are placeholders until Open replaces them.
    root->SetActive(false);
}

ConfirmPopup::~ConfirmPopup() {
    // The hook's lambda holds this, so it must not outlive the popup. OnDisable leaves 0, which
    // means nothing is left to remove.
    if (hook) FrameLoop::RemoveHook(hook);
}

void ConfirmPopup::OnEnable() {
    hook = FrameLoop::AddHook(
        FrameLoop::Stage::Input, [this](float) { TakeEscape(); }, EscapeHookOrder);
}

void ConfirmPopup::OnDisable() {
    FrameLoop::RemoveHook(hook);
    hook = 0;
}

void ConfirmPopup::TakeEscape() {
    // A popup that has been replaced, or is hidden, leaves the key for others.
    if (Instance() != this || !IsOpen() || !Input::KeyPressed(Key::Escape)) return;
    Input::ConsumeKey(Key::Escape);
    Close();
}

void ConfirmPopup::Open(const std::string& q, const std::string& qWords, const std::string& s,
                        const std::string& sWords, std::function<void()> yes) {
    question = q;
    // Asking while a question is open replaces it, and the earlier callback is dropped without
    // running.
    onYes = std::move(yes);
    if (UiImage* img = questionPicture.Get()) UiKit::SetSprite(*img, q, false, qWords);
    if (UiImage* img = subPicture.Get()) UiKit::SetSprite(*img, s, false, sWords);
    if (root) root->SetActive(true);
}

void ConfirmPopup::Yes() {
    // Taken out first because Close clears onYes. It runs last, so a callback that asks again is
    // not hidden by this Close.
    std::function<void()> kept = std::move(onYes);
    Close();
    if (kept) kept();
}

void ConfirmPopup::Close() {
    onYes = nullptr;
    if (root) root->SetActive(false);
}
