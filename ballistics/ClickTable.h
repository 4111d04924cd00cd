#pragma once

#include "ballistics/Trajectory.h"

#include <optional>
#include <vector>

// The distance of every click of an elevation turret, and the truing of a load on the clicks the
// shooter confirmed in the field.
namespace Ballistics {

// Which way the clicks counted on the strip move the point of impact.
enum class ClickSense {
    RaisesImpact, // the usual turret: more clicks for farther
    LowersImpact, // more clicks for nearer than the zero
};

struct Turret {
    double clickMrad = 0.1; // angle of one click, mrad
    ClickSense sense = ClickSense::RaisesImpact;
    int clicks = 100;       // the last click count of the row (every turn of the turret)
};

// The most clicks a row may have.
constexpr int kMaxClicks = 10000;

// Throws Failure, with a French message, for a click value that is not strictly positive (or
// absurdly large) or a click count outside 0 .. kMaxClicks.
void checkTurret(const Turret& turret);

struct ClickRow {
    // distances[k]: where the elevation needed is k clicks (the zero distance for k = 0), m;
    // nothing where no distance of the computed range needs it.
    std::vector<std::optional<double>> distances;
    // Where the bullet slows below 1.2 times the speed of sound; past it the tables are least
    // reliable. Nothing when the bullet stays faster over the computed range.
    std::optional<double> transonicDistance;
    double computedRange = 0.0;
};

// Clicks that raise the impact are looked for past the zero, where the bullet falls below the
// line of sight; clicks that lower it inward from the zero, where the bullet is above the line of
// sight, nearest the zero first (none when the zero is the first crossing, on the way up).
ClickRow clickDistances(const Trajectory& trajectory, const Turret& turret);
// The trajectory computed out to `range` first.
ClickRow clickDistances(const Load& load, const Atmosphere& air, const Turret& turret, double range = kDefaultRange);

// The click count, as a real number, whose elevation brings the bullet on the line of sight at
// `distance`; nothing beyond the computed range.
std::optional<double> clicksAt(const Trajectory& trajectory, const Turret& turret, double distance);

// A click count the shooter confirmed: at `distance` metres, `clicks` clicks put the bullet on
// the point of aim.
struct MeasuredClick {
    int clicks = 0;
    double distance = 0.0;
};

struct TruedPoint {
    int clicks = 0;
    double distance = 0.0;
    double computedClicks = 0.0; // with the fitted load
    double residual = 0.0;       // computedClicks - clicks
    bool supersonic = true;      // faster than 1.2 times the speed of sound there
};

struct Truing {
    Load load;                               // the start load with its fitted values
    bool ballisticCoefficientFitted = false; // asked for, and three or more supersonic points
    std::vector<TruedPoint> points;          // in the order given
    bool residualOverHalfClick = false;
};

// Fits the muzzle velocity (and, when `fitBallisticCoefficient` and three or more points lie
// where the bullet is faster than 1.2 times the speed of sound, the ballistic coefficient too) so
// that the computed click counts at the measured distances come closest to the measured ones, in
// the least-squares sense (Levenberg–Marquardt on the residuals in clicks). The zero, the sight
// height and the model stay as given. Throws Failure, with a French message, for bad inputs, no
// measured point, or a measured distance out of the computation's reach.
Truing trueLoad(const Load& start, const Atmosphere& air, const Turret& turret,
                const std::vector<MeasuredClick>& measured, bool fitBallisticCoefficient);

} // namespace Ballistics
