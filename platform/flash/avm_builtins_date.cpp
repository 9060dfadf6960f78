// The Date class of the scripts: times in milliseconds since 1970 (UTC), read and set in
// local time or UTC; "now" is the player's clock.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// Keeps a script date as one number, the milliseconds held in the object's boxed value, with NaN
// for an invalid date. A getter splits that number into calendar fields through FieldsOf; a setter
// splits it, overwrites some fields, joins them again with Compose and stores the result through
// SetTimeOf, which applies the range limit. The calendar arithmetic is done here in doubles, and
// local time differs from UTC only by the offset that LocalOffset takes from the system.
// InstallDateBuiltins ties the functions to the constructor and its prototype.
constexpr double kMsPerDay = 86400000.0;

// Days since 1970-01-01 of a civil date, months from 0 (any month, carried into the year).
double DaysFromCivil(double y, double m, double d)
{
    // Month 14 of 2020 becomes month 2 of 2021. Month -1 floors to the year before, and since fmod
    // keeps the sign, the added 12 turns it into 11, December.
    y += std::floor(m / 12);
    m = std::fmod(m, 12);
    if (m < 0) m += 12;
    // Years are counted from March, so a leap day falls at the end and January and February belong
    // to the year before. The 400-year era has a fixed 146097 days.
    double yy = m < 2 ? y - 1 : y;
    double era = std::floor(yy / 400);
    double yoe = yy - era * 400;
    double mp = m < 2 ? m + 10 : m - 2;  // from March
    // The day is simply added, so day 0 is the last of the previous month and day 32 runs on into
    // the next.
    double doy = std::floor((153 * mp + 2) / 5) + d - 1;
    double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
    // 719468 is the count this scheme gives for 1970-01-01 (4 * 146097 + 135080), which brings
    // that day to 0.
    return era * 146097 + doe - 719468;
}

struct Fields {
    double year, month, date, hours, minutes, seconds, ms, day;
};

Fields CivilFromMs(double t)
{
    Fields f;
    // Floor, not truncation, keeps the rest positive before 1970: -1 ms gives day -1 and rest
    // 86399999, so 23:59:59.999 on December 31, 1969.
    double days = std::floor(t / kMsPerDay);
    double rest = t - days * kMsPerDay;
    // Day 0 was a Thursday, hence the 4 with Sunday as 0.
    f.day = std::fmod(days + 4, 7);
    if (f.day < 0) f.day += 7;
    double z = days + 719468;
    double era = std::floor(z / 146097);
    double doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
    double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
    double mp = std::floor((5 * doy + 2) / 153);
    f.date = doy - std::floor((153 * mp + 2) / 5) + 1;
    f.month = mp < 10 ? mp + 2 : mp - 10;
    f.year = yoe + era * 400 + (f.month < 2 ? 1 : 0);
    f.hours = std::floor(rest / 3600000);
    f.minutes = std::floor(std::fmod(rest, 3600000) / 60000);
    f.seconds = std::floor(std::fmod(rest, 60000) / 1000);
    f.ms = std::fmod(rest, 1000);
    return f;
}

// Ignores the weekday. The sum is linear, so fields out of range carry: hour 25 is 1 o'clock on
// the next day.
double MsFromCivil(const Fields& f)
{
    return DaysFromCivil(f.year, f.month, f.date) * kMsPerDay + f.hours * 3600000 + f.minutes * 60000 +
           f.seconds * 1000 + f.ms;
}

// The machine's offset from UTC at a time, in milliseconds.
double LocalOffset(double t)
{
    // Converting NaN or infinity to an integer is undefined, so those get offset 0.
    if (!std::isfinite(t)) return 0;
    std::time_t s = static_cast<std::time_t>(std::floor(t / 1000));
    std::tm local{};
    if (!localtime_r(&s, &local)) return 0;
    return static_cast<double>(local.tm_gmtoff) * 1000;
}

// Yields NaN for anything that isn't a Date, so callers handle it like an invalid date.
double TimeOf(const Value& self)
{
    return self.IsObject() && self.o->kind == Object::Kind::Date ? self.o->boxed.n : std::nan("");
}

void SetTimeOf(const Value& self, double t)
{
    if (!self.IsObject() || self.o->kind != Object::Kind::Date) return;
    // The limit is 100 million days either side of 1970; beyond it the date becomes invalid.
    // Fractions are cut toward zero.
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) t = std::nan("");
    self.o->boxed = Value::Num(std::isnan(t) ? t : std::trunc(t));
}

Fields FieldsOf(double t, bool utc)
{
    return CivilFromMs(utc ? t : t + LocalOffset(t));
}

double Compose(const Fields& f, bool utc)
{
    double t = MsFromCivil(f);
    // The offset depends on the UTC instant, which isn't known yet, so a first guess is corrected
    // once. If clocks go from +1 to +2 at 01:00 UTC, local 01:30 first reads +2, giving 23:30; the
    // offset there is +1, so the result is 00:30 UTC.
    return utc ? t : t - LocalOffset(t - LocalOffset(t));
}

Value DateConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    // The prototype is looked up through the global at each construction, so a script that
    // replaces Date changes what new dates inherit.
    Value ctor = vm.Get(vm.global, "Date");
    Value proto = ctor.IsObject() ? vm.Get(ctor.o, "prototype") : Value();
    Object* d = vm.NewObject(proto.IsObject() ? proto.o : nullptr);
    d->kind = Object::Kind::Date;
    double t;
    if (args.empty()) {
        t = vm.host().Now();
    } else if (args.size() == 1) {
        t = vm.ToNumber(args[0]);
    } else {
        double v[7] = {0, 0, 1, 0, 0, 0, 0};
        for (size_t i = 0; i < 7 && i < args.size(); ++i) v[i] = vm.ToNumber(args[i]);
        // Years 0 to 99 mean 1900 to 1999. NaN fails both comparisons and passes through to an
        // invalid date.
        if (v[0] >= 0 && v[0] <= 99) v[0] += 1900;
        t = Compose(Fields{v[0], v[1], v[2], v[3], v[4], v[5], v[6], 0}, false);
    }
    Value self = Value::Obj(d);
    SetTimeOf(self, t);
    return self;
}

// A plain call ignores its arguments and returns the current time as text, not an object.
Value DateCall(Vm& vm, const Value&, std::vector<Value>&)
{
    std::vector<Value> none;
    return Value::Str(vm.ToString(DateConstruct(vm, Value(), none)));
}

// Takes the fields as UTC, with the constructor's defaults and two-digit years, and returns a
// number instead of a Date.
Value DateUtc(Vm& vm, const Value&, std::vector<Value>& args)
{
    double v[7] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < args.size(); ++i) v[i] = vm.ToNumber(args[i]);
    if (v[0] >= 0 && v[0] <= 99) v[0] += 1900;
    return Value::Num(MsFromCivil(Fields{v[0], v[1], v[2], v[3], v[4], v[5], v[6], 0}));
}

// The order is the index into the arrays of Getter and Setter. Day stays last because the setter
// has slots only for the seven before it.
enum Field { Year, Month, DateOfMonth, Hours, Minutes, Seconds, Milliseconds, Day };

template <Field F, bool Utc>
Value Getter(Vm&, const Value& self, std::vector<Value>&)
{
    double t = TimeOf(self);
    if (std::isnan(t)) return Value::Num(t);
    Fields f = FieldsOf(t, Utc);
    const double v[] = {f.year, f.month, f.date, f.hours, f.minutes, f.seconds, f.ms, f.day};
    return Value::Num(v[F]);
}

// Sets a field and the ones after it that are given: setHours(h, m, s, ms).
template <Field F, bool Utc>
Value Setter(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double t = TimeOf(self);
    // Setting a field on an invalid date starts from the epoch instead of staying NaN.
    if (std::isnan(t)) t = 0;
    Fields f = FieldsOf(t, Utc);
    double* slots[] = {&f.year, &f.month, &f.date, &f.hours, &f.minutes, &f.seconds, &f.ms};
    // Fields not given keep their values, and overflow carries on composing: setMonth(1) on
    // January 31, 2021 gives March 3.
    for (size_t i = 0; i < args.size() && F + i < 7; ++i) *slots[F + i] = vm.ToNumber(args[i]);
    SetTimeOf(self, Compose(f, Utc));
    // Read back so the script sees the truncated or invalidated value.
    return Value::Num(TimeOf(self));
}

Value GetTime(Vm&, const Value& self, std::vector<Value>&)
{
    return Value::Num(TimeOf(self));
}

Value SetTime(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetTimeOf(self, vm.ToNumber(Arg(args, 0)));
    return Value::Num(TimeOf(self));
}

Value GetTimezoneOffset(Vm&, const Value& self, std::vector<Value>&)
{
    // The sign is reversed: one hour ahead of UTC gives -60.
    return Value::Num(-LocalOffset(TimeOf(self)) / 60000);
}

Value GetYear(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value y = Getter<Year, false>(vm, self, args);
    return Value::Num(y.n - 1900);
}

// "Tue Dec 15 01:18:57 GMT+0100 2026", in local time.
Value DateToString(Vm&, const Value& self, std::vector<Value>&)
{
    double t = TimeOf(self);
    // Must come before the casts below, since NaN can't index the name tables.
    if (std::isnan(t)) return Value::Str("Invalid Date");
    Fields f = FieldsOf(t, false);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The sign is printed apart from the digits, so -210 minutes comes out as -0330.
    int offset = static_cast<int>(LocalOffset(t) / 60000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", days[static_cast<int>(f.day)],
                  months[static_cast<int>(f.month)], static_cast<int>(f.date), static_cast<int>(f.hours),
                  static_cast<int>(f.minutes), static_cast<int>(f.seconds), offset < 0 ? '-' : '+',
                  std::abs(offset) / 60, std::abs(offset) % 60, static_cast<int>(f.year));
    return Value::Str(buf);
}

}  // namespace

void InstallDateBuiltins(Vm& vm)
{
    vm.dateProto = vm.NewObject();
    Object* ctor = vm.NewFunction(DateCall, "Date", DateConstruct);
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(vm.dateProto), DontEnum);
    vm.dateProto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.global->Put(vm.Key("Date"), "Date", Value::Obj(ctor), DontEnum);
    // The callbacks capture nothing and get the VM and object as parameters, so they don't depend
    // on this function's locals.
    vm.Defer(ctor, [](Vm& vm, Object* date) { vm.Method(date, "UTC", DateUtc); });
    vm.Defer(vm.dateProto, [](Vm& vm, Object* proto) {
        const std::pair<const char*, NativeFn> methods[] = {
            {"getTime", GetTime}, {"valueOf", GetTime}, {"setTime", SetTime}, {"toString", DateToString},
            {"getTimezoneOffset", GetTimezoneOffset}, {"getYear", GetYear},
            {"getFullYear", Getter<Year, false>}, {"getMonth", Getter<Month, false>},
            {"getDate", Getter<DateOfMonth, false>}, {"getDay", Getter<Day, false>},
            {"getHours", Getter<Hours, false>}, {"getMinutes", Getter<Minutes, false>},
            {"getSeconds", Getter<Seconds, false>}, {"getMilliseconds", Getter<Milliseconds, false>},
            {"getUTCFullYear", Getter<Year, true>}, {"getUTCMonth", Getter<Month, true>},
            {"getUTCDate", Getter<DateOfMonth, true>}, {"getUTCDay", Getter<Day, true>},
            {"getUTCHours", Getter<Hours, true>}, {"getUTCMinutes", Getter<Minutes, true>},
            {"getUTCSeconds", Getter<Seconds, true>}, {"getUTCMilliseconds", Getter<Milliseconds, true>},
            {"setFullYear", Setter<Year, false>}, {"setMonth", Setter<Month, false>},
            {"setDate", Setter<DateOfMonth, false>}, {"setHours", Setter<Hours, false>},
            {"setMinutes", Setter<Minutes, false>}, {"setSeconds", Setter<Seconds, false>},
            {"setMilliseconds", Setter<Milliseconds, false>}, {"setUTCFullYear", Setter<Year, true>},
            {"setUTCMonth", Setter<Month, true>}, {"setUTCDate", Setter<DateOfMonth, true>},
            {"setUTCHours", Setter<Hours, true>}, {"setUTCMinutes", Setter<Minutes, true>},
            {"setUTCSeconds", Setter<Seconds, true>}, {"setUTCMilliseconds", Setter<Milliseconds, true>}};
        for (auto& [name, fn] : methods) vm.Method(proto, name, fn);
    });
}

}  // namespace flash::avm
