#pragma once

#include <QString>

namespace aerostep::res {

// The string table: the text of a string id, or of a command id as
// "status prompt\ntooltip". An unknown id gives an empty string.
QString LoadString(int id);

// First and second line of a command's string: its status-bar prompt and its
// tooltip (the tooltip is the prompt when the string has one line).
QString CommandPrompt(int commandId);
QString CommandTooltip(int commandId);

// The application title: the caption of every message box.
QString AppTitle();

// Window title of quantity Jg (0..8), empty outside that range.
QString QuantityTitle(int Jg);

}  // namespace aerostep::res
