#include "display/frame_buffer.h"

namespace display {

void FrameBuffer::DrawGround() {}

}  // namespace display
