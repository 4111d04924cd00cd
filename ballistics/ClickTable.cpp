#include "ballistics/ClickTable.h"

#include "base/Failure.h"
#include "base/NumberRules.h"

#include <algorithm>
#include <cmath>

namespace Ballistics {

namespace {

constexpr double kMaxClickMrad = 100.0;
constexpr double kLowestVelocity = 50.0;       // m/s, a fit never goes below it
constexpr double kLowestCoefficient = 0.01;    // lb/in², the range a fit keeps to
constexpr double kHighestCoefficient = 10.0;
constexpr int kMaxIterations = 40;

double sense(const Turret& turret) {
    return turret.sense == ClickSense::LowersImpact ? -1.0 : 1.0;
}

// The elevation (mrad) at a point of the flight.
double elevation(const FlightPoint& p, double sightHeight) {
    return std::atan((sightHeight - p.height) / p.distance) * 1000.0;
}

double crossing(double x0, double e0, double x1, double e1, double target) {
    return e1 == e0 ? x1 : x0 + (target - e0) / (e1 - e0) * (x1 - x0);
}

// Residuals in clicks of a load at the measured points, with the trajectory they were read on.
struct Evaluation {
    std::vector<double> residuals;
    double cost = 0.0;
    Trajectory trajectory;
};

} // namespace

void checkTurret(const Turret& turret) {
    if (!std::isfinite(turret.clickMrad) || turret.clickMrad <= 0.0)
        throw Failure(QStringLiteral("La valeur d'un clic doit être strictement positive"));
    if (turret.clickMrad > kMaxClickMrad)
        throw Failure(QStringLiteral("La valeur d'un clic ne peut pas dépasser %1 mrad")
                          .arg(NumberRules::formatNumber(kMaxClickMrad)));
    if (turret.clicks < 0 || turret.clicks > kMaxClicks)
        throw Failure(QStringLiteral("Le nombre de clics doit être compris entre 0 et %1").arg(kMaxClicks));
}

ClickRow clickDistances(const Trajectory& trajectory, const Turret& turret) {
    checkTurret(turret);
    const std::vector<FlightPoint>& points = trajectory.points();
    const double h = trajectory.load().sightHeightMm / 1000.0;
    const double zero = trajectory.load().zeroDistance;
    const double c = turret.clickMrad;

    ClickRow row;
    row.computedRange = trajectory.computedRange();
    row.transonicDistance = trajectory.transonicDistance();
    row.distances.assign(size_t(turret.clicks) + 1, std::nullopt);
    row.distances[0] = zero;

    // The first point at or past the zero.
    const size_t first = size_t(std::lower_bound(points.begin(), points.end(), zero,
                                                 [](const FlightPoint& p, double d) { return p.distance < d; }) -
                                points.begin());
    double x0 = zero;
    double e0 = 0.0;
    if (turret.sense == ClickSense::RaisesImpact) {
        // Past the zero the elevation grows with the distance: one walk outward serves every click.
        size_t i = first;
        for (int k = 1; k <= turret.clicks; ++k) {
            const double target = k * c;
            while (i < points.size() && elevation(points[i], h) < target) {
                x0 = points[i].distance;
                e0 = elevation(points[i], h);
                ++i;
            }
            if (i == points.size())
                break;
            row.distances[size_t(k)] = crossing(x0, e0, points[i].distance, elevation(points[i], h), target);
        }
    } else {
        // Inward from the zero the bullet rises above the line of sight, up to the highest
        // elevation below it; nearer still the elevation grows again and no click needs it.
        size_t i = first;
        for (int k = 1; k <= turret.clicks; ++k) {
            const double target = -k * c;
            bool found = false;
            while (i > 1) {
                const double e = elevation(points[i - 1], h);
                if (e > e0)
                    break;
                if (e <= target) {
                    row.distances[size_t(k)] = crossing(x0, e0, points[i - 1].distance, e, target);
                    found = true;
                    break;
                }
                x0 = points[i - 1].distance;
                e0 = e;
                --i;
            }
            if (!found)
                break;
        }
    }
    return row;
}

ClickRow clickDistances(const Load& load, const Atmosphere& air, const Turret& turret, double range) {
    checkTurret(turret);
    return clickDistances(Trajectory::compute(load, air, range), turret);
}

std::optional<double> clicksAt(const Trajectory& trajectory, const Turret& turret, double distance) {
    checkTurret(turret);
    if (const auto e = trajectory.elevationAt(distance))
        return sense(turret) * *e / turret.clickMrad;
    return std::nullopt;
}

Truing trueLoad(const Load& start, const Atmosphere& air, const Turret& turret,
                const std::vector<MeasuredClick>& measured, bool fitBallisticCoefficient) {
    checkLoad(start);
    checkAtmosphere(air);
    checkTurret(turret);
    if (measured.empty())
        throw Failure(QStringLiteral("Aucune distance mesurée : il en faut au moins une pour ajuster le calcul"));
    double farthest = start.zeroDistance;
    for (const MeasuredClick& m : measured) {
        if (!std::isfinite(m.distance) || m.distance <= 0.0)
            throw Failure(QStringLiteral("Une distance mesurée doit être strictement positive"));
        if (m.clicks < -kMaxClicks || m.clicks > kMaxClicks)
            throw Failure(QStringLiteral("Le nombre de clics d'un point mesuré doit être compris entre -%1 et %1")
                              .arg(kMaxClicks));
        farthest = std::max(farthest, m.distance);
    }
    const double range = farthest + 10.0;

    auto evaluate = [&](const Load& load) {
        Evaluation ev{{}, 0.0, Trajectory::compute(load, air, range)};
        for (const MeasuredClick& m : measured) {
            const std::optional<double> computed = clicksAt(ev.trajectory, turret, m.distance);
            if (!computed)
                throw Failure(QStringLiteral("La distance mesurée de %1 m est hors de portée du calcul")
                                  .arg(NumberRules::formatNumber(m.distance)));
            ev.residuals.push_back(*computed - m.clicks);
            ev.cost += ev.residuals.back() * ev.residuals.back();
        }
        return ev;
    };

    Evaluation current = evaluate(start);
    const double limit = 1.2 * current.trajectory.speedOfSound();
    int supersonic = 0;
    for (const MeasuredClick& m : measured)
        supersonic += current.trajectory.velocityAt(m.distance).value_or(0.0) > limit;
    const bool withCoefficient = fitBallisticCoefficient && supersonic >= 3;

    // Levenberg–Marquardt over the muzzle velocity, and the ballistic coefficient when it is
    // fitted: the Jacobian by forward differences, the damping lowered after a step that lowers
    // the sum of squares and raised after one that does not.
    Load load = start;
    const int n = withCoefficient ? 2 : 1;
    double lambda = 1e-3;
    for (int iteration = 0; iteration < kMaxIterations && current.cost > 1e-10; ++iteration) {
        const double steps[2] = {0.5, load.ballisticCoefficient * 1e-3};
        std::vector<double> jacobian[2];
        for (int p = 0; p < n; ++p) {
            Load moved = load;
            (p == 0 ? moved.muzzleVelocity : moved.ballisticCoefficient) += steps[p];
            const Evaluation ev = evaluate(moved);
            for (size_t i = 0; i < measured.size(); ++i)
                jacobian[p].push_back((ev.residuals[i] - current.residuals[i]) / steps[p]);
        }
        double a[2][2] = {{0, 0}, {0, 0}};
        double g[2] = {0, 0};
        for (int p = 0; p < n; ++p) {
            for (size_t i = 0; i < measured.size(); ++i)
                g[p] += jacobian[p][i] * current.residuals[i];
            for (int q = 0; q < n; ++q)
                for (size_t i = 0; i < measured.size(); ++i)
                    a[p][q] += jacobian[p][i] * jacobian[q][i];
        }
        if (a[0][0] < 1e-10)
            break; // the points say nothing of the velocity (the zero itself, or nearly)
        bool improved = false;
        bool converged = false;
        while (lambda < 1e8) {
            double m[2][2] = {{a[0][0] * (1 + lambda), a[0][1]}, {a[1][0], a[1][1] * (1 + lambda)}};
            double delta[2] = {0, 0};
            if (n == 1) {
                delta[0] = -g[0] / m[0][0];
            } else {
                const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
                if (det == 0.0)
                    break;
                delta[0] = -(m[1][1] * g[0] - m[0][1] * g[1]) / det;
                delta[1] = -(m[0][0] * g[1] - m[1][0] * g[0]) / det;
            }
            Load trial = load;
            trial.muzzleVelocity = std::clamp(load.muzzleVelocity + delta[0], kLowestVelocity, kMaxMuzzleVelocity);
            if (n == 2)
                trial.ballisticCoefficient = std::clamp(load.ballisticCoefficient + delta[1], kLowestCoefficient,
                                                        kHighestCoefficient);
            std::optional<Evaluation> ev;
            try {
                ev = evaluate(trial);
            } catch (const Failure&) {
                // A trial the bullet cannot fly (the zero out of its reach): a shorter step.
            }
            if (ev && ev->cost <= current.cost) {
                converged = std::abs(trial.muzzleVelocity - load.muzzleVelocity) < 1e-3 &&
                            std::abs(trial.ballisticCoefficient - load.ballisticCoefficient) <
                                1e-6 * load.ballisticCoefficient;
                load = trial;
                current = std::move(*ev);
                lambda = std::max(lambda / 10, 1e-7);
                improved = true;
                break;
            }
            lambda *= 10;
        }
        if (!improved || converged)
            break;
    }

    Truing result;
    result.load = load;
    result.ballisticCoefficientFitted = withCoefficient;
    const double fittedLimit = 1.2 * current.trajectory.speedOfSound();
    for (size_t i = 0; i < measured.size(); ++i) {
        TruedPoint point;
        point.clicks = measured[i].clicks;
        point.distance = measured[i].distance;
        point.residual = current.residuals[i];
        point.computedClicks = point.clicks + point.residual;
        point.supersonic = current.trajectory.velocityAt(point.distance).value_or(0.0) > fittedLimit;
        result.residualOverHalfClick = result.residualOverHalfClick || std::abs(point.residual) > 0.5;
        result.points.push_back(point);
    }
    return result;
}

} // namespace Ballistics
