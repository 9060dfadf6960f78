// What the Sound class of the scripts asks of the player.
#pragma once

#include <string>

namespace flash::avm {

class Object;
class Vm;

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // The sound exported under a linkage name; 0 when none.
    virtual int SoundId(const std::string& linkage) = 0;
    virtual double SoundDuration(int id) = 0;  // ms
    // Starts a sound for a Sound object; target is its clip, null for the whole movie.
    virtual void StartSound(Object* sound, Object* target, int id, double offsetSeconds, int loops) = 0;
    // Stops the sounds of the target and its children (null: all), of one id unless 0.
    virtual void StopSound(Object* target, int id) = 0;
    // Where the sound a Sound object last started stands (ms); -1 when none plays.
    virtual double SoundPosition(Object* sound) = 0;
    // The target's volume and channel mix, per cent: volume, ll, lr, rr, rl.
    virtual void GetSoundTransform(Object* target, double t[5]) = 0;
    virtual void SetSoundTransform(Object* target, const double t[5]) = 0;
};

void InstallSoundBuiltins(Vm& vm);
// A sound loaded for a Sound object has arrived (id: the player's for it, 0 when the load
// or the decoding failed; bytes: the file's size): onLoad hears of it and a streaming
// sound starts.
void SoundLoaded(Vm& vm, Object* sound, int id, double bytes);

}  // namespace flash::avm
