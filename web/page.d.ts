// What the page's scripts meet on window: the game's module factory (the
// emscripten build's tovalo.js), the capture library and the two scripts' own
// handles. Only for the type check; nothing here is shipped.

// The game's module: the functions platform/web/Main.cpp binds, and its memory.
interface TovaloGame {
  start(screen: string, origin: string): boolean;
  // The frame's events as one JSON list ('' for none).
  frame(seconds: number, events: string): void;
  webDone(id: number, ok: boolean, status: number, body: string, error: string): void;
  addLanguage(name: string, json: string): void;
  // Seconds until the earliest timed wait falls due; negative for none.
  nextWake(): number;
  HEAP8?: Int8Array;
}

interface TovaloGameOptions {
  locateFile(path: string): string;
  onAbort(why: unknown): void;
  // Instantiates the game's code with the imports it needs and hands the instance back;
  // returns {} (the exports come through receive).
  instantiateWasm?(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance) => void): object;
}

interface Window {
  // Set by the game's script once it has loaded.
  createTovalo?: (options: TovaloGameOptions) => Promise<TovaloGame>;
  // Set by the QR library's bundle once it has loaded.
  QRCode?: QRCodeLib;
  // Set by html-to-image once it has loaded.
  htmlToImage?: typeof import("html-to-image");
  // platform/web/host.js: what the game asks of the browser.
  tovaloHost: object;
  // web/look.js: for the end-to-end tests and the console.
  tovaloLook: { fit(el: HTMLElement): void; fitAll(): void };
}

// Not in every browser, and so not in the DOM's types.
interface ScreenOrientation {
  lock?(orientation: string): Promise<void>;
}

// The part of the qrcode package the page draws with.
interface QRCodeLib {
  toCanvas(canvas: HTMLCanvasElement, text: string, options: { errorCorrectionLevel: string, margin: number, width: number }): Promise<void>;
}
