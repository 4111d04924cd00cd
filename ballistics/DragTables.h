#pragma once

// The standard drag functions: the drag coefficient of the reference projectile against the Mach
// number. A bullet's ballistic coefficient (lb/in²) for a model scales that model's drag.
namespace Ballistics {

enum class DragModel {
    G1, // flat base, 2-calibre ogive (Ingalls' projectile)
    G7, // 7.5° boat tail, 10-calibre tangent ogive (long-range match bullets)
};

// Drag coefficient of the model's reference projectile at `mach`, linear between the table's
// points, held at the table's ends below Mach 0 and above Mach 5.
double dragCoefficient(DragModel model, double mach);

} // namespace Ballistics
