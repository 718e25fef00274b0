#pragma once
#include "Engine/Core/Handle.h"
#include "Engine/UI/Selectable.h"

#include <functional>
#include <vector>

class RectTransform;

/// A left-to-right slider. Its fill stretches from the left to the value and its handle's anchors sit at
/// the value. A press on the handle keeps the handle's offset from the pointer; a press beside it jumps
/// there. Drags start with the first movement. Value changes are announced only when the clamped value
/// really changes.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    using Listener = std::function<void(float)>;

    float minValue = 0.0f;
    float maxValue = 1.0f;
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;

    /// Within min and max, also after the range changed.
    float Value() const;
    /// Clamps, moves the parts and tells the listeners when the value changed.
    void SetValue(float v);
    /// Clamps and moves the parts, telling nobody.
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void AddListener(Listener l) { onValueChanged.push_back(std::move(l)); }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void ShowValue();
    void DragTo(Vector2 screen);
    /// The rectangle whose width the value spans: the handle's parent, else the fill's.
    RectTransform* Track() const;

    float value = 0.0f;
    /// pointer offset from the handle's centre at the press, in the track's units
    Vector2 offset;
    std::vector<Listener> onValueChanged;
};
