/*
 * Keeps the current pipeline record as a plain pointer to a built-in default or to a caller's
 * record, which must outlive its use.
 */
#include "Engine/Render/RenderSettings.h"

namespace {
RenderSettings defaultPipeline;
RenderSettings* pipeline = &defaultPipeline;
} // namespace

RenderSettings* RenderSettings::Pipeline() {
    return pipeline;
}

void RenderSettings::UsePipeline(RenderSettings* settings) {
    pipeline = settings;
}

void RenderSettings::Reset() {
    defaultPipeline = RenderSettings{};
    pipeline = &defaultPipeline;
}
