#pragma once

// The air the bullet flies through: its density, which scales the drag, and its speed of sound,
// which sets the Mach number the drag tables are read at.
namespace Ballistics {

struct Atmosphere {
    double temperatureC = 15.0;     // air temperature, °C
    double pressureHpa = 1013.25;   // station pressure (absolute, not reduced to sea level), hPa
    double humidityPercent = 0.0;   // relative humidity, %
};

// The limits of the conditions a shooter may meet; values outside them are refused.
constexpr double kMinTemperatureC = -60.0;
constexpr double kMaxTemperatureC = 60.0;
constexpr double kMinPressureHpa = 300.0;
constexpr double kMaxPressureHpa = 1100.0;
constexpr double kMinAltitudeM = -500.0;
constexpr double kMaxAltitudeM = 9000.0;

// Throws Failure, with a French message, when a condition is outside its limits (or not a number).
void checkAtmosphere(const Atmosphere& air);

// The pressure of the ICAO standard atmosphere at `altitudeM` metres above sea level (geometric
// altitude, as maps give it), hPa, for a
// shooter who knows the altitude and not the pressure. Throws Failure outside the limits.
double standardPressureHpa(double altitudeM);

// The conditions at an altitude: the standard atmosphere's pressure there with the given
// temperature and humidity.
Atmosphere atmosphereAtAltitude(double altitudeM, double temperatureC, double humidityPercent);

// Density of moist air, kg/m³: dry air and water vapour as ideal gases, the vapour's pressure
// from the saturation pressure over water (Magnus–Tetens). Throws Failure as checkAtmosphere.
double airDensity(const Atmosphere& air);

// Speed of sound in air at `temperatureC`, m/s (dry air, ratio of specific heats 1.4).
double speedOfSound(double temperatureC);

} // namespace Ballistics
