#pragma once

// The Analysis menu's windows of the whole flow: the schlieren picture and
// the run's history, one of each at a time.
class QString;

namespace aerostep {

class CMainFrame;
class PlotWindow;

// Brings the window up, opening it first when it is not open; null when it
// could not be built.
PlotWindow* ShowSchlierenWindow(CMainFrame* frame);
PlotWindow* ShowRunHistoryWindow(CMainFrame* frame);

// Asks for the schlieren's contrast k and redraws the schlieren window.
void AskSchlierenK(CMainFrame* frame);

// The window titles.
QString SchlierenTitle();
QString RunHistoryTitle();

}  // namespace aerostep
