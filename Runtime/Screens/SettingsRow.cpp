/*
 * Redraws the row from its own value before calling the optional callback.
 */
#include "Runtime/Screens/SettingsRow.h"

void SettingsMenu::Row::Commit() {
    Refresh();
    if (changed) changed();
}
