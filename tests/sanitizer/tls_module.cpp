// A library whose thread-local block is allocated on the heap when a thread first touches it,
// as with any library the game loads at run time (the GL driver's among them).
thread_local char block[8] = {1};

extern "C" char* TouchBlock() {
    return block;
}
