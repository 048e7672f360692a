// Running the game's ticks inside the toolkit's event loop.
#pragma once

// Makes `tick` the idle callback: called whenever the event loop has nothing
// else to do. In a web page the browser's animation frame takes that place,
// one tick per frame shown.
void tickWhenIdle(void (*tick)());

// Enters the toolkit's event loop for good.
void runEventLoop();
