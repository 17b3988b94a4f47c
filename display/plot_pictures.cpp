/*
 * Each drawing locks its picture, brings its line or history up to date, then passes the renderer
 * scratch storage kept between drawings.
 */
#include "display/plot_pictures.h"

#include "display/profiles.h"

namespace aerostep {

QSize ProfilePicture::Draw(QImage& picture, int W, int H, const DisplayData& data) {
    std::lock_guard lock(m_mutex);
    const NodeLine line = PickNodeLine(ChannelGridOf(data.grid), m_axis, m_at);
    DrawProfilePicture(picture, W, H, data, line, m_Jg, m_title, m_scratch);
    return {W, H};
}

QSize HistoryPicture::Draw(QImage& picture, int W, int H, const DisplayData& data) {
    std::lock_guard lock(m_mutex);
    m_probes.Read(m_id, m_history);
    // An m_Jg outside 0..8 would index past freeStream, so it gets 0 as reference.
    const double freeStream = m_Jg >= 0 && m_Jg < kQuantityCount ? data.freeStream[m_Jg] : 0.0;
    DrawHistoryPicture(picture, W, H, m_history, m_Jg, m_title, freeStream, m_scratch);
    return {W, H};
}

}  // namespace aerostep
