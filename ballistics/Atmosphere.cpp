#include "ballistics/Atmosphere.h"

#include "base/Failure.h"
#include "base/NumberRules.h"

#include <cmath>

namespace Ballistics {

namespace {

constexpr double kKelvin = 273.15;
constexpr double kDryAirGas = 287.058;  // J/(kg·K)
constexpr double kVapourGas = 461.495;  // J/(kg·K)

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

QString range(double low, double high) {
    return QStringLiteral("%1 et %2").arg(NumberRules::formatNumber(low), NumberRules::formatNumber(high));
}

// Saturation pressure of water vapour over water, hPa.
double saturationPressureHpa(double temperatureC) {
    return 6.1078 * std::pow(10.0, 7.5 * temperatureC / (temperatureC + 237.3));
}

} // namespace

void checkAtmosphere(const Atmosphere& air) {
    if (!within(air.temperatureC, kMinTemperatureC, kMaxTemperatureC))
        throw Failure(QStringLiteral("La température doit être comprise entre %1 °C")
                          .arg(range(kMinTemperatureC, kMaxTemperatureC)));
    if (!within(air.pressureHpa, kMinPressureHpa, kMaxPressureHpa))
        throw Failure(QStringLiteral("La pression doit être comprise entre %1 hPa")
                          .arg(range(kMinPressureHpa, kMaxPressureHpa)));
    if (!within(air.humidityPercent, 0.0, 100.0))
        throw Failure(QStringLiteral("L'humidité doit être comprise entre 0 et 100 %"));
}

double standardPressureHpa(double altitudeM) {
    if (!within(altitudeM, kMinAltitudeM, kMaxAltitudeM))
        throw Failure(QStringLiteral("L'altitude doit être comprise entre %1 m").arg(range(kMinAltitudeM, kMaxAltitudeM)));
    // The troposphere of the ICAO standard atmosphere: 15 °C and 1013,25 hPa at sea level, the
    // temperature falling by 6,5 K per kilometre of geopotential altitude (the altitude above
    // sea level corrected for the weakening of gravity with height).
    constexpr double earthRadius = 6356766.0;
    const double geopotential = earthRadius * altitudeM / (earthRadius + altitudeM);
    return 1013.25 * std::pow(1.0 - 0.0065 * geopotential / 288.15, 5.255877);
}

Atmosphere atmosphereAtAltitude(double altitudeM, double temperatureC, double humidityPercent) {
    Atmosphere air{temperatureC, standardPressureHpa(altitudeM), humidityPercent};
    checkAtmosphere(air);
    return air;
}

double airDensity(const Atmosphere& air) {
    checkAtmosphere(air);
    const double kelvin = air.temperatureC + kKelvin;
    const double vapourPa = air.humidityPercent / 100.0 * saturationPressureHpa(air.temperatureC) * 100.0;
    const double dryPa = air.pressureHpa * 100.0 - vapourPa;
    return dryPa / (kDryAirGas * kelvin) + vapourPa / (kVapourGas * kelvin);
}

double speedOfSound(double temperatureC) {
    return std::sqrt(1.4 * kDryAirGas * (temperatureC + kKelvin));
}

} // namespace Ballistics
