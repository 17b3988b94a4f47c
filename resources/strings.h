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

// The presentation (ViewKind: 2 isolines, 3 surface, 4 stereogram) in a
// title, lower case: "изолинии"; empty for another value.
QString PresentationName(int kind);
// The title of a quantity window: "Плотность R — изолинии"; empty when Jg or
// kind is out of range.
QString ViewTitle(int Jg, int kind);

}  // namespace aerostep::res
