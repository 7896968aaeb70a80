// The golden runs: a fixed set of headless runs whose every output is kept as a SHA-256 taken
// from a build known to be right (golden_run_test.cpp). Other tests replay their register
// writes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// One row of the golden table, and the parameter of each Golden test. RunGolden puts args after
// --headless and before the recording options that every run shares, and turns a leading "$/" into
// the run's own folder; the test then hashes whatever that folder holds and compares it with
// sha256.
struct GoldenRun {
  // Names the test, its working folder (golden-NAME) and the folder of readable forms, so it must
  // be unique and, as GoogleTest requires of a parameter's name, made of letters, digits or
  // underscores.
  std::string name;
  // With a "--screenshot $/s.png@WHEN" and an "--inspect $/i.txt@WHEN" of its own moment.
  std::vector<std::string> args;
  // Compared as a whole map: a file that is missing or extra fails the test just as a changed hash
  // does, so a new recording option needs an entry in each run.
  std::map<std::string, std::string> sha256;  // file name (or "stdout") -> fingerprint
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in GoldenRun's namespace;
// without it a failure would print the struct as raw bytes.
inline void PrintTo(const GoldenRun& run, std::ostream* out) {
  *out << run.name;
}

// The first entry must stay first: GoldenReport reruns it with "--speed 1.5" added and expects
// exact lines, such as "p742:K" as the first recorded key, so changing its keys or its moments
// means updating that test too. Add new runs at the end.
inline const GoldenRun kGoldenRuns[] = {
    {"NukedWithEveryKindOfKey",
     {"--seconds", "6", "--keys", "1s:K,2s:P,2.5s:k,3s:Enter,p2000:P,p2100:Up", "--screenshot",
      "$/s.png@1.2s", "--inspect", "$/i.txt@1.2s"},
     {
         {"a.wav", "3b23bbcf08af05578f0022541194ba136fdd856deaf23a834611ac9d6f20fe23"},
         {"d.dro", "b7bdf33c46de555a1fe2e17e9bded1ac5a67e467eb332d1056121cf1f5c5e576"},
         {"help.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"i.txt", "34e0ea731a787021210fa760dfca2952e3d7a71221b9d6cb517553b4045d623e"},
         {"k.txt", "a145a1d2986161772f8c745b55a749e9a97d0182a59d377c658c362f335b6d64"},
         {"s.png", "ff7ea4fe457583db4fe1a446840a41c7a521ecc18284f75e63364c502c6d5c23"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "fa94bb64b0c084ea6ee75616c3febfe52c5840e312c73f39d7ab637e3e7f9bdf"},
         {"v.vgm", "25e092c35f05b70916c2d6003db3e5f19cd6590599388f73185c3f1426add952"},
     }},
    {"MameFasterAtAnotherRateAndScale",
     {"--opl", "mame", "--speed", "2.5", "--passes", "1500", "--rate", "44100", "--scale", "2",
      "--keys", "p10:K,p700:k", "--screenshot", "$/s.png@p300", "--inspect", "$/i.txt@p300"},
     {
         {"a.wav", "617454f9e4fa61a51aec32d339105c0c0753b109b437a3b62085c15729caa4dc"},
         {"d.dro", "19e0a5bfe7d9cf327429064f12d101280fcbe0eff5f89f07a7f32dfdd9e6087f"},
         {"help.png", "963bd6724c435b90f3ad37e15784e8041569d635f35f1f7d6c52ece5075cd838"},
         {"i.txt", "3f147056160aff5cfce0c074f79b63d3e74465752f062e4d103d573f9a14a745"},
         {"k.txt", "c3c03d1b3a6bbebea17194dfe57982eff4e974d2bd74532e7775448a99d277c2"},
         {"s.png", "e2a6dc1694900f86a80915b1901c07f33e182d43dc93474382d1cda0cd535ca7"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "8aaec56a0e0776430fc4aff095d51306d569ceb15dc994edd2d35e2294333e6b"},
         {"v.vgm", "b8269bc4a8fcc88f64d266162638593b168fd0c219206ae708ec2b64549860de"},
     }},
    {"WoodyWaitingForATimedKey",
     {"--opl", "woody", "--rate", "22050", "--keys", "p50:Esc,3.5s:Space", "--screenshot",
      "$/s.png@3.3s", "--inspect", "$/i.txt@3.3s"},
     {
         {"a.wav", "6b71cd19ff8dbcda43be12205847bcda84be7ba7806c46529cf63b3b84782b1c"},
         {"d.dro", "5a80c7b57149d1b38bd5b5af2b704993b00a33be91d6b86ff42331a43e2442ae"},
         {"help.png", "821adfa5e170c85af940cdb42ec1c4bb1950806142c25bae206c4803636a79d1"},
         {"i.txt", "36e931b0f5a6b695ab2c7a51d461dbe901f0bbfaca723be012b62798f1befb87"},
         {"k.txt", "3cc7bc83efb179e3721f6e0900e2a153a64174995a23ef54efdbd3436aceddfd"},
         {"s.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "053b038607b5b456e0cc91bfadc4d912b8537f0f13e6653b4859a59fc2c7a978"},
         {"v.vgm", "104fe7aa0eba62ddaa8c81b0dd9223f3146a622690c6bea2838a5e4abf9b50ec"},
     }},
};

}  // namespace testing_support
