#pragma once

#include <memory>

#include "display/isoline_map.h"
#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

class PlotWindow;

// The isoline map window of one quantity.
class Proc2D : public QuantityWindow {
    Q_OBJECT
  public:
    Proc2D(CMainFrame* frame, int Jg) : QuantityWindow(frame, Jg, Isolines) {}

    // Display lock held: the isoline map, bare or labelled, in the device
    // pixels of the client.
    void RequestPictures(std::vector<PictureRequest>& out) override;

    PictureBox* Box() const { return m_box; }

    // The pointer at `pixel` of the client: the value of the cell under it in
    // the frame's message pane, "Ready" where the map shows no flow cell.
    void ShowPointer(QPoint pixel);
    // The pointer left the map: "Ready".
    void PointerLeft();
    // The profile window through the cell under pixel `start`: along its row
    // (alongRow) or its column; null when no flow cell lies under it.
    PlotWindow* OpenProfile(QPoint start, bool alongRow);

  protected:
    QWidget* CreateClient() override;
    void OnSetFocus() override;

  private:
    class Client;
    void OnSize();
    // The cell under a pixel of the picture shown, bare or labelled.
    bool PointAt(QPoint pixel, MapPoint& p) const;
    PictureBox* m_box = nullptr;
    std::shared_ptr<PlotPicture> m_labelled;  // the labelled map, made on first use
};

}  // namespace aerostep
