// The window's quarter turns of the model (for files that lie on their
// side): each about the world axis nearest the view's, through the model's
// centre, so that the model stays square to the world's axes and the
// orbit goes on about its new up.
#pragma once

#include <string>

#include "geometry/matrix3d.h"

namespace q5view {

class ModelTurn {
public:
    ModelTurn() { matrix_.IdentityMatrix(); }

    // Turns the model a quarter counter-clockwise as the eye sees it;
    // `towardsEye` is the view's axis from the model to the eye. Returns
    // the axis turned about, as "-y".
    std::string QuarterTurn(POINT3D towardsEye, POINT3D centre);
    void Reset() { matrix_.IdentityMatrix(); }
    // The object matrix that paints the turned model.
    const MATRIX3D& Matrix() const { return matrix_; }

private:
    MATRIX3D matrix_;
};

} // namespace q5view
