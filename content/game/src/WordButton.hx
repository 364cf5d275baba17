import flash.display.Sprite;
import flash.text.TextField;

/** One of the three word choices under the picture. **/
class WordButton extends Sprite {
	public static inline var WIDTH = 200;
	public static inline var HEIGHT = 100;

	public static inline var READY = 0xFFE066;
	public static inline var RIGHT = 0x66CC66;
	public static inline var WRONG = 0xFF6B6B;

	static inline var INK = 0x1B2A49;

	public var word(default, null):String;

	var label:TextField;

	public function new() {
		super();
		mouseChildren = false;
		label = Label.create(44, INK, WIDTH);
		addChild(label);
	}

	public function deal(newWord:String) {
		word = newWord;
		Label.show(label, word, HEIGHT / 2);
		paint(READY);
		setEnabled(true);
	}

	public function paint(fill:Int) {
		graphics.clear();
		Panel.draw(graphics, WIDTH, HEIGHT, 16, 4, INK, fill);
	}

	public function setEnabled(on:Bool) {
		mouseEnabled = on;
		buttonMode = on;
	}
}
