#include "display/display.h"

namespace aerostep {

PictureTarget* PictureRegistry::Get(ViewKind kind, int Jg) const {
    const int t = kind - Isolines;
    if (t < 0 || t > 2 || Jg < 0 || Jg >= kQuantityCount) return nullptr;
    return m_tables[t][Jg];
}

void PictureRegistry::Set(ViewKind kind, int Jg, PictureTarget* target) {
    const int t = kind - Isolines;
    if (t < 0 || t > 2 || Jg < 0 || Jg >= kQuantityCount) return;
    m_tables[t][Jg] = target;
}

void PictureRegistry::Remove(PictureTarget* target) {
    for (auto& table : m_tables)
        for (auto& entry : table)
            if (entry == target) entry = nullptr;
}

void PictureRegistry::RedrawAll() const {
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        for (int t = 0; t < 3; ++t)
            if (PictureTarget* target = m_tables[t][Jg]) target->Redraw();
}

Display::Display()
    : m_data(std::make_unique<DisplayData>()), m_nodes(std::make_unique<NodePoints>()) {
    aerostep::BuildColorScale(m_scale);
}

void Display::BuildColorScale() {
    std::lock_guard lock(m_mutex);
    aerostep::BuildColorScale(m_scale);
}

void Display::CalcDisplayFields(const FlowState& state) {
    std::lock_guard lock(m_mutex);
    aerostep::CalcDisplayFields(state, *m_data);
}

void Display::CalcRangesAndLevels() {
    std::lock_guard lock(m_mutex);
    aerostep::CalcRangesAndLevels(*m_data);
}

void Display::UpdateAllPictures(const FlowState& state,
                                const std::function<void()>& updateCaption) {
    {
        std::lock_guard lock(m_mutex);
        aerostep::CalcDisplayFields(state, *m_data);
        aerostep::CalcRangesAndLevels(*m_data);
    }
    if (updateCaption) updateCaption();
    std::lock_guard lock(m_mutex);
    m_pictures.RedrawAll();
}

void Display::DrawIsolineMap(QImage& picture, int W, int H, int Jg) {
    std::lock_guard lock(m_mutex);
    aerostep::DrawIsolineMap(picture, W, H, Jg, *m_data, m_scale);
}

SurfaceProjection Display::DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                       int angleOffset, const ViewSettings& view) {
    std::lock_guard lock(m_mutex);
    if (Jg < 0 || Jg >= kQuantityCount) {
        SurfaceDoneEvent().Set();
        return {};
    }
    return aerostep::DrawSurface(picture, W, H, Jg, kind, angleOffset, view, *m_data, m_scale,
                                 (*m_nodes)[Jg]);
}

}  // namespace aerostep
