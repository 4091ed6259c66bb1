// The method codec on what crosses the engine's C ABI most: a host call with a small argument
// map and an answer carrying a list of adapter maps.
#include "method_codec.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tavrimex::codec;

// The benchmarks time encoding and decoding separately, for one call and one answer built by two
// helpers. The inputs are made before each loop, so building them is not timed. The decoders read
// what the matching encoder produced, so a change to the encoding also changes their input and
// their bytes per second. In the call, 3600 is spelled as std::int64_t because a bare literal
// would be an int.
MethodCall typicalCall() {
    EncodableMap arguments{{EncodableValue("action"), EncodableValue("lock")},
                           {EncodableValue("requester"), EncodableValue("Laptop")},
                           {EncodableValue("seconds"), EncodableValue(std::int64_t{3600})},
                           {EncodableValue("force"), EncodableValue(false)}};
    return MethodCall{"executePowerAction", EncodableValue(std::move(arguments))};
}

MethodAnswer typicalAnswer() {
    EncodableList adapters;
    for (int i = 0; i < 4; ++i) {
        EncodableMap adapter{
            {EncodableValue("name"), EncodableValue("eth" + std::to_string(i))},
            {EncodableValue("ipv4"), EncodableValue("127.0.0." + std::to_string(i + 1))},
            {EncodableValue("prefix"), EncodableValue(24)},
            {EncodableValue("mac"), EncodableValue(EncodableBytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01})},
            {EncodableValue("up"), EncodableValue(true)}};
        // The map is local to this pass, so it can be moved from.
        adapters.emplace_back(std::move(adapter));
    }
    return MethodAnswer::success(EncodableValue(std::move(adapters)));
}

void BM_MethodCallEncode(benchmark::State& state) {
    const MethodCall call = typicalCall();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeMethodCall(call));
    }
}
BENCHMARK(BM_MethodCallEncode);

void BM_MethodCallDecode(benchmark::State& state) {
    const Bytes bytes = encodeMethodCall(typicalCall());
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeMethodCall(bytes));
    }
    // The rate counts encoded bytes, not the size of the decoded values.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_MethodCallDecode);

void BM_AnswerEncode(benchmark::State& state) {
    const MethodAnswer answer = typicalAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeAnswer(answer));
    }
}
BENCHMARK(BM_AnswerEncode);

void BM_AnswerDecode(benchmark::State& state) {
    const Bytes bytes = encodeAnswer(typicalAnswer());
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeAnswer(bytes));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_AnswerDecode);

} // namespace
