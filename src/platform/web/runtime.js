// What SDL2's own script asks of the page's runtime (a build with emscripten's SDL2 port
// would add it): taxi_page_runtime, called once, pulls it in.
mergeInto(LibraryManager.library, {
    taxi_page_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
    taxi_page_runtime: function () {},
});
