/*
 * Turns typed coordinates into a place on the grid or into a message for the user. Both readers
 * work in the same order: ReadDouble parses the text, the grid geometry classifies the place, and
 * a switch words the error for a place that is not fluid. An empty error string is the one sign of
 * success.
 */
#include "dialogs/analysis_input.h"

#include "dialogs/field_reader.h"

namespace aerostep {

namespace {

std::string Number(double v) {
    return FormatDouble(v);
}

// "от 0 до Lx = 3": the range of a coordinate in the channel.
std::string Range(const char* length, double value) {
    return "от 0 до " + std::string(length) + " = " + Number(value);
}

}  // namespace

LineInput ReadProfileLine(const ChannelGrid& grid, LineAxis axis, std::string_view text) {
    LineInput in;
    const bool row = axis == LineAxis::Row;
    const char* const c = row ? "y" : "x";
    const auto at = ReadDouble(text);
    if (!at) {
        in.error = std::string("Координата ") + c + " линии профиля должна быть числом.";
        return in;
    }
    // The line is stored before it is judged, so in.line.place is set even when an error is
    // returned.
    in.line = PickNodeLine(grid, axis, *at);
    const std::string name = std::string("Линия ") + c + " = " + Number(*at);
    switch (in.line.place) {
        case LinePlace::Fluid:
            break;
        case LinePlace::OutsideChannel:
            // With Ly = 1, a typed y of 2 is refused with the range "от 0 до Ly = 1".
            in.error = name + " не пересекает сетку: " + c + " должно лежать " +
                       (row ? Range("Ly", grid.Ly) : Range("Lx", grid.Lx)) + ".";
            break;
        case LinePlace::InsideStep:
            in.error = name + " целиком лежит в ступеньке: на ней нет ни одной ячейки потока.";
            break;
    }
    return in;
}

PointInput ReadProbePoint(const ChannelGrid& grid, std::string_view xText, std::string_view yText) {
    PointInput in;
    const auto x = ReadDouble(xText);
    // The first unreadable text ends the reading, so x and y stay 0 and the cell is not looked up.
    if (!x) {
        in.error = "Координата x зонда должна быть числом.";
        return in;
    }
    const auto y = ReadDouble(yText);
    if (!y) {
        in.error = "Координата y зонда должна быть числом.";
        return in;
    }
    in.x = *x, in.y = *y;
    in.cell = LocateCell(grid, *x, *y);
    const std::string name = "Точка (" + Number(*x) + ", " + Number(*y) + ")";
    switch (in.cell.place) {
        case PointPlace::Fluid:
            break;
        case PointPlace::OutsideChannel:
            in.error = name + " лежит вне канала: x должно лежать " + Range("Lx", grid.Lx) +
                       ", y " + Range("Ly", grid.Ly) + ".";
            break;
        case PointPlace::InsideStep:
            // The step begins at node Mx and rises to node My: Mx = 60, Nx = 240, Lx = 4 gives x
            // from 1 to 4.
            in.error = name + " лежит внутри ступеньки: она занимает x от " +
                       Number(grid.Mx * grid.Lx / grid.Nx) + " до " + Number(grid.Lx) +
                       " и y от 0 до " + Number(grid.My * grid.Ly / grid.Ny) + ".";
            break;
    }
    return in;
}

}  // namespace aerostep
