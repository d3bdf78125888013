#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

// The process-wide EGL displays that the engine's GL contexts live on: Mesa's surfaceless platform, made
// on first use and each ended when its last context goes. Any thread.
//
// llvmpipe rasterises the work of every context of a display on one set of threads, one flush after
// another in the order they came: a widget's shader that takes seconds a frame holds back every other
// context's pixels for as long. Scripts' WebGL contexts, which share nothing with other contexts, live on
// a display of their own, so that no WebGL shader holds back the engine's own drawing (2D canvases,
// images, glyphs).
enum class VLEGLDisplayLane { Engine, WebGL };

// Binds the EGL and GLES entry points, once per process; true when they are bound. A failure is logged
// once and is final.
bool loadEGL();

// Whether canvases can draw: the GL libraries loaded and the display never failed to start.
bool VLEGLIsSupported();

// The engine's display, made and initialised when there is none; null when EGL is unsupported or the
// display failed. A failure is logged once and is final: no later call tries again.
EGLDisplay eglGetDefaultDisplay();
// The same for either display.
EGLDisplay VLEGLGetDisplay(VLEGLDisplayLane lane);
// Ends the engine's display; the next use makes a new one.
void eglTerminateDefaultDisplay();

// Counts the live contexts (VLEGLContext) of a display: it ends when its last one goes. Under the
// displays' lock, so that a context being made never gets a display that is ending.
void VLEGLDisplayAddContext(VLEGLDisplayLane lane);
void VLEGLDisplayRemoveContext(VLEGLDisplayLane lane);
// Counts the threads that have a context of a display bound through EGL, a destroyed one included (EGL
// frees it when the thread lets go). Mesa frees a display's screen at eglTerminate even while a thread
// still has one of its contexts bound, and that thread's letting go then works on freed memory, as does
// anyone who starts the display again meanwhile: a display ends only when neither is left. Called after
// the thread's eglMakeCurrent has bound or let go.
void VLEGLDisplayThreadDidBind(VLEGLDisplayLane lane);
void VLEGLDisplayThreadDidLetGo(VLEGLDisplayLane lane);
