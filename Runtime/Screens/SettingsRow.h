#pragma once
#include "Runtime/Screens/SettingsMenu.h"

#include <functional>
#include <string>

/// One settings row: edits a single field of the record through its getter and setter and shows the
/// value. It keeps no value of its own, so a replaced record shows at the next refresh.
class SettingsMenu::Row {
public:
    Row(std::string field, std::function<void()> changed) : field(std::move(field)), changed(std::move(changed)) {}
    virtual ~Row() = default;
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    const std::string& Field() const { return field; }
    /// What the row shows now; "" before the first refresh.
    const std::string& Shown() const { return shown; }
    /// Re-reads the value and redraws, never announcing a change.
    virtual void Refresh() = 0;

protected:
    /// After the setter: redraw this row, then the menu's change path.
    void Commit();

    std::string field;
    std::string shown;
    std::function<void()> changed;
};
