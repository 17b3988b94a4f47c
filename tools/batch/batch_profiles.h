#pragma once

// The Qt side of the batch's profiles: their CSV files from the display data
// of the final state, and the profile pictures of --views
// (profile:QUANTITY@x=X or @y=Y), drawn with the program's line plot.
#include <QImage>
#include <cstdio>
#include <string>

#include "display/profiles.h"
#include "display/quantities.h"
#include "tools/batch/batch_pictures.h"
#include "tools/batch/batch_probes.h"

namespace aerostep::batch {

// "<x or y>,R,P,E,M,H,S,U,Ux,Uy", then one line a fluid node of the line, the
// coordinate along it first, numbers as %.17g. The step's nodes have no line.
bool WriteProfileCsv(const Profile& profile, std::FILE* out);

// Writes the profile of each of options.profiles, from the display data of
// `state`, into its file in options.dir. Returns an error text, or "".
std::string WriteProfileFiles(const InstrumentOptions& options, const FlowState& state);

// "R@y=0.5": the quantity symbol (as --views takes it) and the line.
bool ParseProfileView(const std::string& text, PictureView& out);

// Checks the lines of the profile views against the grid, as
// CheckInstruments does. Returns an error text naming --views, or "".
std::string CheckProfileViews(const PictureOptions& options, const ChannelGrid& grid);

// The picture of a profile view of `d`, W x H.
QImage DrawProfileView(const PictureView& view, const DisplayData& d, int W, int H);

}  // namespace aerostep::batch
