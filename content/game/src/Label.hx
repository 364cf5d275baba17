import flash.text.TextField;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

/** Big, bold, centred device text that never takes the mouse. **/
class Label {
	public static function create(size:Int, colour:Int, width:Float):TextField {
		var field = new TextField();
		field.defaultTextFormat = new TextFormat("_sans", size, colour, true, null, null, null, null, TextFormatAlign.CENTER);
		field.selectable = false;
		field.mouseEnabled = false;
		field.width = width;
		field.height = size * 1.5;
		return field;
	}

	/** Sets the text and centres it vertically on centreY; the height depends on the text. **/
	public static function show(field:TextField, text:String, centreY:Float) {
		field.text = text;
		field.y = centreY - field.textHeight / 2 - 2;
	}
}
